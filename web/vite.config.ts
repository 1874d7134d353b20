import { defineConfig } from "vitest/config";

export default defineConfig({
  build: {
    // The host's build embeds the page from dist/, beside host/.
    outDir: "../dist",
    emptyOutDir: true,
    // One bundle and no other chunk: there is nothing to preload.
    modulePreload: { polyfill: false },
    rolldownOptions: {
      // Nothing in the page calls the bridge yet (the views that will are
      // not built), so tree-shaking and compression would drop it as dead
      // code. Keep modules whole and only mangle and strip whitespace.
      treeshake: false,
      output: {
        minify: { compress: false, mangle: true, codegen: { removeWhitespace: true } },
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["shell/**/*.test.ts", "test/**/*.test.ts"],
  },
});
