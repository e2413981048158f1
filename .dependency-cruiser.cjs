// Import boundaries of web/: each layer imports only the layers below it.
// Run through scripts/checks/boundaries.mjs, which adds the line of each import.
const LAYERS = ['host', 'core', 'data', 'profile', 'rules', 'exchange', 'output', 'received', 'screens'];

const layerRules = LAYERS.slice(0, -1).map((layer, i) => ({
  name: `${layer}-imports-only-${i === 0 ? 'nothing-above' : LAYERS.slice(0, i).join('-')}`,
  comment: `web/${layer}/ may import only ${i === 0 ? 'outside packages' : LAYERS.slice(0, i).map((l) => `web/${l}/`).join(', ')}`,
  severity: 'error',
  from: { path: `^web/${layer}/` },
  to: { path: `^web/(${LAYERS.slice(i + 1).join('|')})/` },
}));

// Test files and test-only folders; test hooks (the page's hooks for journeys) may use them.
const TEST_FILE = '(\\.test\\.tsx?$|(^|/)testing/)';
const TEST_HOOK = '(test_hooks?\\.ts$|TestHooks?\\.tsx$|ocr_test_run\\.ts$)';

module.exports = {
  forbidden: [
    ...layerRules,
    {
      name: 'tsx-only-in-screens',
      comment: 'React components live in web/screens/ (and the entry web/main.tsx)',
      severity: 'error',
      from: { path: '\\.tsx$', pathNot: '^web/(screens/|main\\.tsx$)' },
      to: {},
    },
    {
      name: 'tsx-only-in-screens',
      comment: 'React components live in web/screens/ (and the entry web/main.tsx)',
      severity: 'error',
      from: {},
      to: { path: '^web/.*\\.tsx$', pathNot: '^web/(screens/|main\\.tsx$)' },
    },
    {
      name: 'tsx-only-in-screens',
      comment: 'React components live in web/screens/ (and the entry web/main.tsx)',
      severity: 'error',
      from: { orphan: true, path: '\\.tsx$', pathNot: '^web/(screens/|main\\.tsx$)' },
      to: {},
    },
    {
      name: 'no-circular',
      comment: 'modules must not import each other in a circle',
      severity: 'error',
      from: {},
      to: { circular: true },
    },
    {
      name: 'no-test-imports',
      comment: 'only tests and test hooks import test files and testing/ folders',
      severity: 'error',
      from: { pathNot: [TEST_FILE, TEST_HOOK] },
      to: { path: TEST_FILE },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^web/dist/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.tsx', '.mjs', '.js', '.json'] },
  },
};
