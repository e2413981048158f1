// The bring-in notices', age reports' and site photos' data on the real test host, through the document generator.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, statSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { getDb } from '../data/connection';
import type { ProjectRecord } from '../data/records';
import { useOwnHostForFile } from '../data/testing/hosts';
import { row } from '../data/testing/seed';
import { documentGenerator, documentWithSitePhotos } from './document_generators';
import { setOutputFileSource } from './file_source';
import { beginSharedBatch, endSharedBatch, finishSharedBatch } from './pdf_base';
import { useNodeFonts } from './testing/node_fonts';
import { pdfInfo, pdfText, qpdfCheck, writeTemp } from './testing/pdf_tools';
import { FIXTURE_TODAY, seedSiteFixture } from './testing/site_fixture';

useOwnHostForFile();

let site: ProjectRecord;
let photoDir = '';

beforeAll(async () => {
  useNodeFonts();
  setOutputFileSource({ readFile: async (p) => new Uint8Array(await readFile(p)), size: async (p) => statSync(p).size });
  const seeded = await seedSiteFixture({ suffix: `-持込${Date.now().toString(36)}` });
  site = await row<ProjectRecord>('projects', seeded.projectId);
  const db = await getDb();
  await db.execute(
    "INSERT INTO project_machines (project_id, company_id, machine_name, machine_kind, self_inspection_date, use_period) VALUES ($1, $2, 'バックホウ 0.45', '車両系建設機械', '2025-03-01', '')",
    [site.id, seeded.companyIds.A],
  );
  await db.execute("INSERT INTO project_vehicles (project_id, company_id, vehicle_name, cmp_insurance_expiry) VALUES ($1, $2, 'ライトバン', '2026-05-31')", [
    site.id,
    seeded.companyIds.B,
  ]);
  photoDir = mkdtempSync(join(tmpdir(), 'calverond-site-photos-'));
  const photo = join(photoDir, 'edu.jpg');
  execFileSync('/usr/bin/python3', ['-c', 'import sys; from PIL import Image; Image.new("RGB", (300, 200), (20, 160, 60)).save(sys.argv[1])', photo]);
  const sha = createHash('sha256').update(readFileSync(photo)).digest('hex');
  await db.execute(
    "INSERT OR IGNORE INTO pellumo_handoffs (handoff_id, format, imported_at, item_count) VALUES ('bring-in-h', 'pellumo-handoff/1', '2026-05-20', 2)",
  );
  const insert = (item: string, target: string, sha256: string) =>
    db.execute(
      "INSERT INTO pellumo_safety_photos (handoff_id, item_id, project_id, scene, title, taken_at, attach_to, file_name, file_path, sha256, file_size) VALUES ('bring-in-h', $1, $2, '新規入場者教育', '教育風景', '2026-05-20', $3, 'edu.jpg', $4, $5, 1)",
      [`${item}-${site.id}`, site.id, target, photo, sha256],
    );
  await insert('edu', '新規入場者教育記録', sha);
  await insert('plan', '安全衛生計画書', '0'.repeat(64));
});

afterEach(() => endSharedBatch());

async function generated(type: string, sitePhotos = false): Promise<string> {
  const db = await getDb();
  const batch = await beginSharedBatch();
  try {
    await documentGenerator(db, site, { today: FIXTURE_TODAY, sitePhotos })(type, batch);
    return writeTemp(await finishSharedBatch(batch), `${type}.pdf`);
  } finally {
    endSharedBatch(batch);
  }
}

const flat = (path: string) => pdfText(path).replace(/\s+/g, '');

describe('bring-in documents from the project', () => {
  it('heavy machinery: only the specific kinds, with the overdue self-inspection marked', async () => {
    const text = flat(await generated('heavy_machinery_notice'));
    expect(text).toContain('持込機械等（移動式クレーン／車両系建設機械等）使用届');
    expect(text).toContain('バックホウ0.45');
    expect(text).toContain('移動式クレーン25t');
    expect(text).not.toContain('電動');
    expect(text).toContain('2025-03-01※1年超過');
  });

  it.each([
    ['vehicle_notice', '工事・通勤用車両届', 'ライトバン'],
    ['chemical_notice', '有機溶剤・特定化学物質等持込使用届', '注意事項'],
    ['fire_permit', '火気使用願', '元請の許可'],
    ['elderly_report', '高年齢者就労報告書', '配慮する事項'],
    ['minor_report', '年少者就労報告書', '就業させない作業・時間'],
  ])('%s draws %s', async (type, title, inside) => {
    const path = await generated(type);
    expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
    const text = flat(path);
    expect(text).toContain(title);
    expect(text).toContain(inside);
  });
});

describe('documents with their site photos', () => {
  it('the new-entrant record is followed by its photo page, as one file under the lock', async () => {
    const db = await getDb();
    const plain = pdfInfo(await generated('new_entrant_record')).pages;
    const path = writeTemp(await documentWithSitePhotos(db, site, 'new_entrant_record', { today: FIXTURE_TODAY }), 'entrant-photos.pdf');
    expect(pdfInfo(path).pages).toBe(plain + 1);
    expect(flat(path)).toContain('新規入場者教育／教育風景');
  });

  it('a photo whose digest no longer matches leaves neither the document nor photo pages in the batch', async () => {
    const db = await getDb();
    const batch = await beginSharedBatch();
    await expect(documentGenerator(db, site, { today: FIXTURE_TODAY, sitePhotos: true })('safety_health_plan', batch)).rejects.toThrow(
      '現場写真を付けられません。写真を確認してください',
    );
    expect(batch.base.doc.getPageCount()).toBe(0);
  });
});
