// Figures, not assertions of time: each line prints the measured time next to its target.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { expect, it } from 'vitest';
import { renderAgeReportPdf } from '../../web/output/age_report';
import { renderHeavyMachineryNoticePdf, renderVehicleNoticePdf, type HeavyMachineRecord } from '../../web/output/bring_in_notices';
import { buildBundlePdf, type BundleEntry } from '../../web/output/bundle';
import { setOutputFileSource } from '../../web/output/file_source';
import { beginSharedBatch, endSharedBatch, finishSharedBatch } from '../../web/output/pdf_base';
import { appendSitePhotoPages, type SitePhoto } from '../../web/output/site_photos';
import { useNodeFonts } from '../../web/output/testing/node_fonts';

useNodeFonts();
setOutputFileSource({ readFile: async (p) => new Uint8Array(await readFile(p)), size: async (p) => statSync(p).size });
const dir = mkdtempSync(join(tmpdir(), 'calverond-bundle-bench-'));

async function timed<T>(fn: () => Promise<T>): Promise<{ ms: number; value: T }> {
  const start = performance.now();
  const value = await fn();
  return { ms: performance.now() - start, value };
}

const loadAverage = () =>
  loadavg()
    .map((n) => n.toFixed(1))
    .join(' ');
const line = (name: string, ms: number, target: string) => console.log(`${name.padEnd(40)} ${ms.toFixed(0).padStart(7)} ms  (${target})`);

const machine = (i: number): HeavyMachineRecord => ({
  kind: '車両系建設機械',
  machineName: `バックホウ${i}号`,
  specification: '0.45m3',
  manufacturer: 'コマツ',
  selfInspectionDate: '2025-03-01',
  inspectionDate: '2026-03-01',
  certificateExpiry: '2027-01-31',
  operator: `運転 ${i}郎`,
  qualificationName: '車両系建設機械運転技能講習',
  insuranceCompany: '見本損保',
  insuranceExpiry: '2026-12-31',
  usePeriod: '2026-04-01〜2026-09-30',
  companyName: '見本土木株式会社',
});

it('notices and the elderly report, warm', async () => {
  const machines = Array.from({ length: 120 }, (_, i) => machine(i + 1));
  const vehicles = Array.from({ length: 90 }, (_, i) => ({
    vehicle_name: `ライトバン${i}`,
    plate_number: `横浜 400 あ ${i}`,
    cmp_insurance_expiry: '2026-05-31',
    company_name: '見本',
  }));
  const workers = Array.from({ length: 300 }, (_, i) => ({
    name: `作業 ${i}`,
    companyName: '見本建設',
    birthDate: `19${50 + (i % 10)}-01-01`,
    occupation: '普通作業員',
    healthCheckDate: '2026-01-01',
  }));
  const cases: [string, () => Promise<Uint8Array>][] = [
    ['heavy machinery notice, 120 machines', () => renderHeavyMachineryNoticePdf('港北', '見本', machines, { today: '2026-06-01' })],
    ['vehicle notice, 90 vehicles', () => renderVehicleNoticePdf('港北', '見本', vehicles, { today: '2026-06-01' })],
    ['elderly report, 300 workers', () => renderAgeReportPdf('elderly', '港北', '見本', workers, { today: '2026-06-01' })],
  ];
  for (const [name, run] of cases) {
    await run();
    const warm = await timed(run);
    line(`${name} (warm)`, warm.ms, 'target < 2000 ms');
    expect(warm.value.length).toBeGreaterThan(0);
  }
});

// Random noise keeps the JPEG from compressing: the quality sets the file size
// (about 2.3, 2.9 and 3.3 MB at 2400 × 1800).
it.each([70, 82, 88])('100 hand-off photos, JPEG quality %i', async (quality) => {
  const path = join(dir, `big${quality}.jpg`);
  execFileSync('/usr/bin/python3', [
    '-c',
    'import os, sys; from PIL import Image; Image.frombytes("RGB", (2400, 1800), os.urandom(2400 * 1800 * 3)).save(sys.argv[1], quality=int(sys.argv[2]))',
    path,
    String(quality),
  ]);
  const bytes = readFileSync(path);
  const sha256 = createHash('sha256').update(bytes).digest('hex');
  const photos: SitePhoto[] = Array.from({ length: 100 }, (_, i) => ({
    file_path: path,
    file_name: `big${quality}.jpg`,
    sha256,
    scene: '朝礼',
    title: `${i}`,
    taken_at: '2026-05-20',
  }));
  global.gc?.();
  const idle = process.memoryUsage();
  let peakHeap = 0;
  let peakBuffers = 0;
  let peakRss = 0;
  const sample = () => {
    const m = process.memoryUsage();
    peakHeap = Math.max(peakHeap, m.heapUsed - idle.heapUsed);
    peakBuffers = Math.max(peakBuffers, m.heapUsed + m.arrayBuffers - idle.heapUsed - idle.arrayBuffers);
    peakRss = Math.max(peakRss, m.rss - idle.rss);
  };
  const sampler = setInterval(sample, 20);
  const batch = await beginSharedBatch();
  try {
    let finishMs = 0;
    const run = await timed(async () => {
      await appendSitePhotoPages('港北', photos, batch);
      sample();
      const finish = await timed(() => finishSharedBatch(batch));
      finishMs = finish.ms;
      sample();
      return finish.value;
    });
    clearInterval(sampler);
    line(`photos, 100 × ${(bytes.length / 2 ** 20).toFixed(1)} MB`, run.ms, `target < 10000 ms; of it the finish ${finishMs.toFixed(0)} ms`);
    const mb = (n: number) => `${(n / 2 ** 20).toFixed(0)} MB`;
    console.log(
      `  above idle: JS heap peak ${mb(peakHeap)} (target < 500 MB), heap with buffers ${mb(peakBuffers)}, RSS ${mb(peakRss)}; file ${mb(run.value.length)}; load ${loadAverage()}`,
    );
  } finally {
    clearInterval(sampler);
    endSharedBatch(batch);
  }
});

it('bundle of 40 entries: 100 received 10-page PDFs and 20 photos, against qpdf joining the same files', async () => {
  const files: string[] = [];
  for (let f = 0; f < 100; f++) {
    const doc = await PDFDocument.create();
    const font = await doc.embedFont(StandardFonts.Helvetica);
    for (let p = 0; p < 10; p++) doc.addPage([595.28, 841.89]).drawText(`FILE ${f} PAGE ${p}`, { x: 80, y: 700, size: 14, font });
    const path = join(dir, `r${f}.pdf`);
    writeFileSync(path, await doc.save());
    files.push(path);
  }
  execFileSync('/usr/bin/python3', [
    '-c',
    'import sys; from PIL import Image; Image.new("RGB", (1600, 1200), (90, 120, 160)).save(sys.argv[1], quality=85)',
    join(dir, 'p.jpg'),
  ]);
  const photoBytes = readFileSync(join(dir, 'p.jpg'));
  const sha256 = createHash('sha256').update(photoBytes).digest('hex');
  const photos: SitePhoto[] = Array.from({ length: 20 }, (_, i) => ({
    file_path: join(dir, 'p.jpg'),
    file_name: 'p.jpg',
    sha256,
    scene: '朝礼',
    title: `${i}`,
    taken_at: '2026-05-20',
  }));
  const entries: BundleEntry[] = Array.from({ length: 40 }, (_, i) => ({
    docTitle: '再下請負通知書',
    target: `会社${i}`,
    title: '通知書',
    status: 'received',
    files: files.filter((_, f) => f % 40 === i).map((path) => ({ path, name: path.split('/').pop()! })),
  }));
  const run = await timed(() =>
    buildBundlePdf({ title: '提出書類一式', projectName: '港北', subtitle: '全社', issuedOn: '2026-06-01', sections: [{ heading: '全社', entries }], photos }),
  );
  const qpdf = await timed(async () => execFileSync('qpdf', ['--empty', '--pages', ...files, '--', join(dir, 'joined.pdf')]));
  line('bundle, 40 entries, 1,000 received pages', run.ms, 'target < 30000 ms');
  line('qpdf --empty --pages, same files', qpdf.ms, `bundle is ${(run.ms / qpdf.ms).toFixed(1)}× (target ≤ 10×)`);
  expect(run.value.bound).toBe(120);
});
