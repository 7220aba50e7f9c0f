import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";

// Lists the files the customer-display page loads, so the host's LAN server
// serves tablets exactly those and nothing else.
function displayAssets(): Plugin {
  return {
    name: "caisse-display-assets",
    apply: "build",
    generateBundle(_options, bundle) {
      const files = new Set<string>(["/customer-display.html"]);
      const entry = Object.values(bundle).find(
        (item) => item.type === "chunk" && item.isEntry && item.facadeModuleId?.endsWith("customer-display.html"),
      );
      const visit = (fileName: string) => {
        const item = bundle[fileName];
        if (!item || files.has("/" + fileName)) return;
        files.add("/" + fileName);
        if (item.type === "chunk") {
          item.imports.forEach(visit);
          item.viteMetadata?.importedCss.forEach((css) => files.add("/" + css));
          item.viteMetadata?.importedAssets.forEach((asset) => files.add("/" + asset));
        }
      };
      if (entry) visit(entry.fileName);
      for (const item of Object.values(bundle)) {
        const name = "/" + item.fileName;
        if (/^\/(fonts|flags)\//.test(name)) files.add(name);
      }
      this.emitFile({
        type: "asset",
        fileName: "display-assets.json",
        source: JSON.stringify([...files].sort(), null, 2) + "\n",
      });
    },
  };
}

export default defineConfig({
  plugins: [react(), displayAssets()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The host embeds every file; keep inline scripts and names stable.
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: resolve(import.meta.dirname, "index.html"),
        display: resolve(import.meta.dirname, "customer-display.html"),
      },
    },
  },
  server: { port: 1420, strictPort: true },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
