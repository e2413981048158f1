// Writes BUILD/THIRD_PARTY_NOTICES, beside the executables, from what the build
// actually put into them:
//  - the OCR models from native.txt beside this script (their packages carry
//    no licence text of their own);
//  - ONNX Runtime from the licence and third-party notices its package ships,
//    kept by the install script beside the library;
//  - code of Debian packages compiled into the executables (header-only
//    libraries), from each package's own copyright file;
//  - every package the web build bundled, with its licence texts, from
//    BUILD/notices/web-packages.json (written by the web build).
// `--check` reads the written file back and fails, naming what is missing,
// unless every bundled package is listed with its licence texts.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const build = process.argv[2] ?? 'build';
const check = process.argv.includes('--check');
const out = join(build, 'THIRD_PARTY_NOTICES');
const webJson = join(build, 'notices', 'web-packages.json');

// Debian packages whose code is compiled into the executables (not linked from
// the system at run time).
const COMPILED_IN = [{ title: 'JSON for Modern C++ (nlohmann/json)', copyright: '/usr/share/doc/nlohmann-json3-dev/copyright' }];

// Native works whose licence texts come from the packages they were installed from.
const third = join(here, '..', '..', 'third_party');
const INSTALLED = [
  {
    title: 'ONNX Runtime',
    files: [join(third, 'onnxruntime', 'LICENSE'), join(third, 'onnxruntime', 'ThirdPartyNotices.txt')],
  },
];

function heading(text, underline) {
  return `${text}\n${underline.repeat([...text].length)}\n`;
}

const indent = (text) =>
  text
    .replace(/\r\n/g, '\n')
    .trimEnd()
    .split('\n')
    .map((l) => (l === '' ? '' : `    ${l}`))
    .join('\n');

function packages() {
  if (!existsSync(webJson)) throw new Error(`${webJson} is missing: run the web build (make web) first`);
  return JSON.parse(readFileSync(webJson, 'utf8'));
}

function readInstalled(file) {
  if (!existsSync(file)) throw new Error(`${file} is missing: run scripts/install.sh`);
  return readFileSync(file, 'utf8');
}

const packageTitle = (p) => `${p.name} ${p.version} (${p.license || 'licence not named'})`;

function write() {
  const parts = [heading('Third-party notices', '='), 'Calverond embeds the following third-party works in its executables.\n'];
  parts.push(readFileSync(join(here, 'native.txt'), 'utf8').trimEnd() + '\n');
  for (const w of INSTALLED) {
    parts.push(heading(w.title, '-'));
    for (const f of w.files) parts.push(`${indent(readInstalled(f))}\n`);
  }
  for (const c of COMPILED_IN) {
    parts.push(heading(c.title, '-'));
    parts.push(`${indent(readFileSync(c.copyright, 'utf8'))}\n`);
  }
  parts.push(heading('The interface (web build)', '='));
  parts.push('Packages bundled into the interface that the executables serve, with their licence texts.\n');
  for (const p of packages()) {
    parts.push(heading(packageTitle(p), '-'));
    if (p.texts.length === 0) parts.push('    The package ships no licence text; its licence is named above.\n');
    for (const t of p.texts) parts.push(`${t.file ? `  ${t.file}:\n\n` : ''}${indent(t.text)}\n`);
  }
  writeFileSync(out, parts.join('\n'));
}

function verify() {
  if (!existsSync(out)) throw new Error(`${out} is missing`);
  const notices = readFileSync(out, 'utf8');
  const missing = [];
  for (const p of packages()) {
    const at = notices.indexOf(`\n${packageTitle(p)}\n`);
    if (at < 0) {
      missing.push(`${p.name} ${p.version}: not listed`);
      continue;
    }
    if (!p.license) missing.push(`${p.name} ${p.version}: no licence named`);
    for (const t of p.texts) if (!notices.includes(indent(t.text))) missing.push(`${p.name} ${p.version}: licence text ${t.file || '(the package’s own)'} missing`);
  }
  for (const c of COMPILED_IN) if (!notices.includes(`\n${c.title}\n`)) missing.push(`${c.title}: not listed`);
  for (const w of INSTALLED) {
    if (!notices.includes(`\n${w.title}\n`)) missing.push(`${w.title}: not listed`);
    for (const f of w.files) if (!notices.includes(indent(readInstalled(f)))) missing.push(`${w.title}: ${f} missing`);
  }
  for (const title of readFileSync(join(here, 'native.txt'), 'utf8').match(/^.+(?=\n-+\n)/gm) ?? []) {
    if (!notices.includes(`\n${title}\n`)) missing.push(`${title}: not listed`);
  }
  if (missing.length > 0) {
    console.error(`${out} lacks:\n  ${missing.join('\n  ')}`);
    process.exit(1);
  }
  console.log(`notices: ${packages().length} bundled packages and every native work listed in ${out}`);
  console.log('1 passed, 0 failed');
}

if (check) verify();
else write();
