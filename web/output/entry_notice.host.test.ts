// The specified-skilled entry notice made from the site fixture on the real
// test host through the documents' generator, read back with poppler.
import { beforeAll, describe, expect, it } from 'vitest';
import { getDb } from '../data/connection';
import type { ProjectRecord } from '../data/records';
import { useOwnHostForFile } from '../data/testing/hosts';
import { row } from '../data/testing/seed';
import { documentGenerator } from './document_generators';
import type { SharedBatch } from './pdf_base';
import { FIXTURE_TODAY, FIXTURE_WORKERS, seedSiteFixture } from './testing/site_fixture';
import { useNodeFonts } from './testing/node_fonts';
import { pdfInfo, pdfText, qpdfCheck, writeTemp } from './testing/pdf_tools';

// The site fixture plants a worker of a deleted company: it stays out of the shared database.
useOwnHostForFile();

const SUFFIX = `-${Date.now().toString(36)}`;

beforeAll(() => {
  useNodeFonts();
});

async function entryText(project: ProjectRecord): Promise<string> {
  const db = await getDb();
  // A single document, outside any batch: the generator draws into a document of its own.
  const generate = documentGenerator(db, project, { today: FIXTURE_TODAY }) as (type: string, batch?: SharedBatch) => Promise<Uint8Array>;
  const bytes = await generate('foreign_worker_entry');
  const path = writeTemp(bytes, 'entry.pdf');
  expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
  expect(pdfInfo(path).pages).toBe(1);
  return pdfText(path).replace(/\s/g, '');
}

describe('entry notice from the project', () => {
  it('workers of two companies: only No. 1 workers, the own company notifies, the prime is addressed', async () => {
    const site = await seedSiteFixture({ suffix: SUFFIX });
    const text = await entryText(await row<ProjectRecord>('projects', site.projectId));
    expect(text).toContain('チャンティビン');
    expect(text).toContain('ホアンタオ');
    for (const absent of ['レヴァンナム', 'ファムミン', 'グエンヴァンアン', '阿部未来']) expect(text).not.toContain(absent);
    expect(text).toContain(`届出者（一次下請・受入企業）:株式会社𠮷野`);
    expect(text).toMatch(/宛先:.+工事事務所長殿/);
    expect(text).toContain('【添付書類（写し）】');
  });

  it('workers of one company: that company notifies, with the assignment period', async () => {
    const workers = FIXTURE_WORKERS.filter((w) => w.key === 'ss1' || w.key === 'b1');
    const site = await seedSiteFixture({ suffix: `${SUFFIX}b`, workers });
    const text = await entryText(await row<ProjectRecord>('projects', site.projectId));
    expect(text).toContain(`届出者（一次下請・受入企業）:株式会社電工テック${SUFFIX}b`);
    expect(text).toContain('チャンティビン');
    expect(text).not.toContain('佐藤一');
  });

  it('no specified skilled worker: the notice page', async () => {
    const workers = FIXTURE_WORKERS.filter((w) => w.key === 'b1' || w.key === 'intern');
    const site = await seedSiteFixture({ suffix: `${SUFFIX}c`, workers });
    const text = await entryText(await row<ProjectRecord>('projects', site.projectId));
    expect(text).toContain('※1号特定技能外国人が登録されていません');
  });
});
