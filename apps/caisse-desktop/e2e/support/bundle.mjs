// A support script with what it imports from the interface, bundled by Vite
// into one script that a page (or `new Function` in Node) can run.
import { fileURLToPath } from "node:url";
import { build } from "vite";

// The script's code: an immediately run function that sets the global `name`.
export async function bundleScript(file, name) {
  const out = await build({
    configFile: false,
    logLevel: "silent",
    root: fileURLToPath(new URL("../../../..", import.meta.url)),
    build: {
      write: false,
      minify: false,
      lib: {
        entry: fileURLToPath(new URL(`./${file}`, import.meta.url)),
        formats: ["iife"],
        name,
        fileName: file.replace(/\.js$/, ""),
      },
    },
  });
  return (Array.isArray(out) ? out[0] : out).output[0].code;
}

// The script run in Node: the value of its global.
export async function loadScript(file, name) {
  return new Function(`${await bundleScript(file, name)}; return ${name};`)();
}
