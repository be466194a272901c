import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// Two entry pages: the main window and the game console window. The build output goes where
// the launcher's build asks (FERNWICK_PAGE_OUT), so the source folder stays clean.
export default defineConfig({
  base: "./",
  plugins: [react()],
  build: {
    outDir: process.env.FERNWICK_PAGE_OUT ?? "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    target: "es2022",
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: {
      input: { main: "index.html", console: "console.html" },
      output: {
        manualChunks(id) {
          if (id.includes("node_modules/react")) return "vendor-react";
          return undefined;
        },
      },
    },
  },
});
