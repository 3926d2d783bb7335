import boundaries from "eslint-plugin-boundaries";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// The interface's three layers: `app` composes the features, `features/<name>` are rooms of
// their own, and `lib` is shared by both. A feature is entered only through its index.ts,
// and only by the app: features never import one another, and lib imports neither.
const layers = [
  { type: "app", pattern: "app", partialMatch: false },
  { type: "lib", pattern: "lib", partialMatch: false },
  { type: "feature", pattern: "features/*", capture: ["name"], partialMatch: false },
];

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  {
    files: ["**/*.{ts,tsx}"],
    ignores: ["e2e/**"],
    extends: [tseslint.configs.base],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks, boundaries },
    settings: {
      "boundaries/elements": layers,
      "import/resolver": { typescript: { project: "./tsconfig.json" } },
    },
    rules: {
      // The classic hook rules; the compiler-only rules of the plugin assume a React Compiler build, which this is not.
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "boundaries/dependencies": [
        "error",
        {
          default: "disallow",
          policies: [
            { from: { element: { type: "app" } }, allow: { to: { element: { type: "lib" } } } },
            { from: { element: { type: "app" } }, allow: { to: { element: { type: "feature", fileInternalPath: "index.ts" } } } },
            { from: { element: { type: "feature" } }, allow: { to: { element: { type: "lib" } } } },
          ],
        },
      ],
    },
  },
  {
    // The end-to-end tests drive a browser from Node: no hooks, no layers, only the type-aware parse.
    files: ["e2e/**/*.ts"],
    extends: [tseslint.configs.base],
  },
);
