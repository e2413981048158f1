// Lint for web/: typescript-eslint's type-checked rules, React hooks, accessibility.
// A rule that is wrong for this code is turned off here, one line with the reason.
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import jsxA11y from 'eslint-plugin-jsx-a11y';

export default tseslint.config(
  { ignores: ['web/dist/**', 'web/public/**', '**/*.mjs', '**/*.js'] },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  {
    files: ['web/**/*.{ts,tsx}'],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // The text helpers turn any stored or read value into its text on purpose.
      '@typescript-eslint/no-base-to-string': 'off',
      // Japanese text puts ideographic spaces in strings, patterns and comments on purpose.
      'no-irregular-whitespace': ['error', { skipStrings: true, skipComments: true, skipRegExps: true, skipTemplates: true, skipJSXText: true }],
      // React ignores what an event handler returns; the async handlers report their own failures.
      '@typescript-eslint/no-misused-promises': ['error', { checksVoidReturn: { attributes: false } }],
      // A function keeps its promise contract even when today's body has nothing to wait for.
      '@typescript-eslint/require-await': 'off',
      // Unused arguments named with a leading underscore keep a signature readable.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none' }],
    },
  },
  {
    // React lives only in the screens; elsewhere a `use…` name is no hook.
    files: ['web/screens/**/*.{ts,tsx}', 'web/main.tsx'],
    plugins: { 'react-hooks': reactHooks, 'jsx-a11y': jsxA11y },
    rules: {
      // The two classic hook rules only: the plugin's other rules describe what React Compiler
      // needs, and these screens are not compiled with it.
      'react-hooks/rules-of-hooks': 'error',
      // A missing dependency is a stale value waiting to happen.
      'react-hooks/exhaustive-deps': 'error',
      ...jsxA11y.flatConfigs.recommended.rules,
      // Forms and panels take key presses bubbling up from their fields (Escape, Ctrl+Enter).
      'jsx-a11y/no-noninteractive-element-interactions': ['error', { handlers: ['onClick', 'onMouseDown', 'onMouseUp', 'onKeyPress'] }],
      // Scrollable documents take focus: WebKitGTK scrolls an area by keyboard only when it can be focused.
      'jsx-a11y/no-noninteractive-tabindex': ['error', { roles: ['document', 'region', 'tabpanel'] }],
      // SelectBox is the one select of the interface: a label around it labels its <select>.
      'jsx-a11y/label-has-associated-control': ['error', { controlComponents: ['SelectBox'], depth: 3 }],
    },
  },
  {
    // The host's refusals reach callers as their text, as every caller and describeError expect.
    files: ['web/host/invoke.ts'],
    rules: { '@typescript-eslint/only-throw-error': 'off' },
  },
  {
    files: ['web/**/*.test.{ts,tsx}', 'web/**/testing/**/*.ts'],
    rules: {
      // Tests read parsed JSON, host answers and library internals as they come, untyped.
      '@typescript-eslint/no-unsafe-member-access': 'off',
      '@typescript-eslint/no-unsafe-assignment': 'off',
      '@typescript-eslint/no-unsafe-argument': 'off',
      '@typescript-eslint/no-unsafe-call': 'off',
      '@typescript-eslint/no-unsafe-return': 'off',
      // Tests hand the methods of fakes to expect() without calling them.
      '@typescript-eslint/unbound-method': 'off',
      // Tests throw and reject with non-Error values on purpose, to see how they are described.
      '@typescript-eslint/only-throw-error': 'off',
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
    },
  },
);
