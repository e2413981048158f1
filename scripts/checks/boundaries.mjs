// Checks the import boundaries of web/ (rules in .dependency-cruiser.cjs) and
// names each violation as file:line, the rule, and the imported file.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

let out;
try {
  out = execFileSync('node_modules/.bin/depcruise', ['web', '--config', '.dependency-cruiser.cjs', '--output-type', 'json'], {
    encoding: 'utf8',
    maxBuffer: 256 * 1024 * 1024,
  });
} catch (e) {
  // depcruise exits non-zero when it finds errors; its JSON is still on stdout.
  if (!e.stdout) throw e;
  out = e.stdout;
}
const result = JSON.parse(out);
const modules = new Map(result.modules.map((m) => [m.source, m]));

/** The line of `from` that imports `to` (1 when it cannot be told). */
function lineOf(from, to) {
  const specs = (modules.get(from)?.dependencies ?? []).filter((d) => d.resolved === to).map((d) => d.module);
  const lines = readFileSync(from, 'utf8').split('\n');
  for (const spec of specs) {
    const quoted = new RegExp(`['"]${spec.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}['"]`);
    const i = lines.findIndex((l) => quoted.test(l));
    if (i >= 0) return i + 1;
  }
  return 1;
}

const violations = result.summary.violations;
for (const v of violations) {
  const rule = v.rule.name;
  if (v.cycle && v.cycle.length > 0) {
    const path = [v.from, ...v.cycle.map((c) => (typeof c === 'string' ? c : c.name))];
    console.log(`${v.from}:${lineOf(v.from, path[1])}: ${rule}: ${path.join(' → ')}`);
  } else if (v.from === v.to) {
    console.log(`${v.from}:1: ${rule}`);
  } else {
    console.log(`${v.from}:${lineOf(v.from, v.to)}: ${rule}: imports ${v.to}`);
  }
}
const cruised = result.summary.totalCruised;
if (violations.length > 0) {
  console.log(`boundaries: ${violations.length} violation(s) in ${cruised} modules`);
  process.exit(1);
}
console.log(`boundaries: ${cruised} modules, no violation`);
