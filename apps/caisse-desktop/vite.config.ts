import { createLogger, type Plugin } from "vite";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { createReadStream, existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, relative, resolve } from "node:path";

const here = import.meta.dirname;
const require = createRequire(import.meta.url);
const packageDir = (name: string) => dirname(require.resolve(`${name}/package.json`));

// Files the display page loads by fixed path, copied from npm packages:
// its fonts (never inlined: the font policy refuses data: URLs) and flags.
function displayStaticFiles(): Map<string, string> {
  const files = new Map<string, string>();
  const fontFiles = [
    ...[400, 500, 600, 700, 800, 900].flatMap((w) =>
      ["latin", "latin-ext"].map((s) => join(packageDir("@fontsource/dm-sans"), "files", `dm-sans-${s}-${w}-normal.woff2`)),
    ),
    ...["latin", "latin-ext"].map((s) => join(packageDir("@fontsource/dancing-script"), "files", `dancing-script-${s}-500-normal.woff2`)),
  ];
  for (const file of fontFiles) files.set(`/fonts/${file.slice(file.lastIndexOf("/") + 1)}`, file);
  const flags = join(packageDir("country-flag-icons"), "3x2");
  for (const name of readdirSync(flags)) if (/^[A-Z]{2}\.svg$/.test(name)) files.set(`/flags/${name}`, join(flags, name));
  return files;
}

function displayStatic(): Plugin {
  const files = displayStaticFiles();
  return {
    name: "caisse-display-static",
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const file = files.get((req.url ?? "").split("?")[0]!);
        if (!file) return next();
        res.setHeader("Content-Type", file.endsWith(".svg") ? "image/svg+xml" : "font/woff2");
        createReadStream(file).pipe(res);
      });
    },
    generateBundle() {
      for (const [path, file] of files) this.emitFile({ type: "asset", fileName: path.slice(1), source: readFileSync(file) });
    },
  };
}

function walk(dir: string): string[] {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    return statSync(full).isDirectory() ? walk(full) : [full];
  });
}

// Lists every file the customer-display page can load, so the host's LAN
// server serves tablets exactly those: the page's chunks, static and dynamic
// imports, their styles and assets, what its styles refer to, and the files
// copied from public/.
function displayAssets(): Plugin {
  return {
    name: "caisse-display-assets",
    apply: "build",
    generateBundle(_options, bundle) {
      const files = new Set<string>(["/customer-display.html"]);
      const entry = Object.values(bundle).find(
        (item) => item.type === "chunk" && item.isEntry && item.facadeModuleId?.endsWith("customer-display.html"),
      );
      const cssRefs = (css: string) => {
        const item = bundle[css];
        if (!item || item.type !== "asset") return;
        const text = typeof item.source === "string" ? item.source : new TextDecoder().decode(item.source);
        for (const m of text.matchAll(/url\(\s*["']?\/?([^"')?#]+)/g)) if (bundle[m[1]!]) files.add("/" + m[1]);
      };
      const visit = (fileName: string) => {
        const item = bundle[fileName];
        if (!item || files.has("/" + fileName)) return;
        files.add("/" + fileName);
        if (item.type === "chunk") {
          item.imports.forEach(visit);
          item.dynamicImports.forEach(visit);
          item.viteMetadata?.importedCss.forEach((css) => {
            files.add("/" + css);
            cssRefs(css);
          });
          item.viteMetadata?.importedAssets.forEach((asset) => files.add("/" + asset));
        }
      };
      if (entry) visit(entry.fileName);
      for (const item of Object.values(bundle)) {
        const name = "/" + item.fileName;
        if (/^\/(fonts|flags)\//.test(name)) files.add(name);
      }
      const publicDir = resolve(here, "public");
      for (const file of walk(publicDir)) files.add("/" + relative(publicDir, file).split("\\").join("/"));
      this.emitFile({
        type: "asset",
        fileName: "display-assets.json",
        source: JSON.stringify([...files].sort(), null, 2) + "\n",
      });
    },
  };
}

const FONT_FILE = /\.(woff2?|ttf|otf|eot)$/i;

// The display's fonts are copied under /fonts/ by the plugin above, so Vite
// cannot resolve them from the page's style at build time: that is expected.
const logger = createLogger();
const warnOnce = logger.warnOnce.bind(logger);
logger.warnOnce = (msg, options) => {
  if (/^\s*\/fonts\/\S+ referenced in .* didn't resolve at build time/.test(msg)) return;
  warnOnce(msg, options);
};

export default defineConfig({
  customLogger: logger,
  plugins: [react(), displayStatic(), displayAssets()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The host embeds every file; keep inline scripts and names stable.
    modulePreload: { polyfill: false },
    // Fonts stay files: the font policy of the pages refuses data: URLs.
    assetsInlineLimit: (file) => (FONT_FILE.test(file) ? false : undefined),
    rollupOptions: {
      input: {
        main: resolve(here, "index.html"),
        display: resolve(here, "customer-display.html"),
      },
    },
  },
  server: { port: 1420, strictPort: true },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
