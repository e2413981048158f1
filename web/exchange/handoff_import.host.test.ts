// Hand-offs written under the temporary home's shared folder, listed and
// imported through the real host.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, inject, test } from 'vitest';
import { fakeJpeg, makePng, uuid4, writeHandoff } from '../../tests/fixtures/handoff.mjs';
import { dataHomeOf, localPath } from '../../tests/host/testhost';
import { getDb } from '../data/connection';
import { deleteCompany, updateWorker } from '../data/db_companies';
import { deleteProject } from '../data/db_projects';
import { useSharedHost } from '../data/testing/hosts';
import { count, seedCompany, seedProject, seedWorker } from '../data/testing/seed';
import { importHandoffFiles, listNewHandoffs } from './handoff_import';
import type { HandoffBundle } from './handoff_manifest';
import { deleteHandoffCopy, getHandoffCopies, getHandoffSafetyPhotos, linkedProjectOf, setPhotoAttachTarget } from './handoff_store';

const host = inject('host');
const root = join(process.env.OBRIVAN_SHARED_DIR ?? join(dataHomeOf(host.home), 'Obrivan', 'Shared'), 'pellumo-to-calverond');
const pellumoDir = join(host.appData, 'pellumo');

beforeAll(() => useSharedHost());

let folderSerial = 0;
function folderName(tag: string): string {
  folderSerial += 1;
  return `${tag}-${Date.now()}-${String(folderSerial).padStart(3, '0')}`;
}

const item = (extra: Record<string, unknown>, files: { file: string; bytes: Uint8Array }[]) => ({
  id: uuid4(),
  taken_at: '2025-04-01T09:00:00+09:00',
  files,
  ...extra,
});

async function bundleOf(folder: string): Promise<HandoffBundle | undefined> {
  return (await listNewHandoffs()).find((b) => b.folder === folder);
}

const handoffRows = (id: string) =>
  count(
    'SELECT 1 FROM pellumo_handoffs WHERE handoff_id = $1 UNION ALL SELECT 1 FROM pellumo_copies WHERE handoff_id = $1 UNION ALL SELECT 1 FROM pellumo_safety_photos WHERE handoff_id = $1',
    [id],
  );

function storedFolders(id: string): string[] {
  const dir = join(pellumoDir, id);
  return existsSync(dir) ? readdirSync(dir) : [];
}

function backupsOf(kind: string): string[] {
  const dir = join(host.appData, 'backups');
  if (!existsSync(dir)) return [];
  return readdirSync(dir).filter((n) => n.startsWith(`before-${kind}_`));
}

describe('listing', () => {
  test('imported and repeated ids are left out, unreadable hand-offs kept with their text', async () => {
    const sameId = uuid4();
    const tag = folderName('list');
    writeHandoff(root, `${tag}-a`, { handoffId: sameId, items: [item({ doc_type: 'その他' }, [{ file: 'a.jpg', bytes: fakeJpeg(1) }])] });
    writeHandoff(root, `${tag}-b`, { handoffId: sameId, items: [item({ doc_type: 'その他' }, [{ file: 'b.jpg', bytes: fakeJpeg(2) }])] });
    writeHandoff(root, `${tag}-c`, { items: [item({ doc_type: '名刺' }, [{ file: 'c.jpg', bytes: fakeJpeg(3) }])] });
    writeHandoff(root, `${tag}-d`, { items: [item({ doc_type: 'その他' }, [{ file: 'd.jpg', bytes: fakeJpeg(4) }])] });
    writeFileSync(join(root, `${tag}-d`, 'manifest.json'), '{"format":');
    const imported = uuid4();
    writeHandoff(root, `${tag}-e`, { handoffId: imported, items: [item({ doc_type: 'その他' }, [{ file: 'e.jpg', bytes: fakeJpeg(5) }])] });
    const db = await getDb();
    await db.execute(
      "INSERT INTO pellumo_handoffs (handoff_id, format, imported_at, item_count) VALUES ($1, 'pellumo-document-copy-1', '2025-01-01T00:00:00.000Z', 1)",
      [imported],
    );

    const mine = (await listNewHandoffs()).filter((b) => b.folder.startsWith(tag));
    expect(mine.map((b) => b.folder)).toEqual([`${tag}-d`, `${tag}-c`, `${tag}-b`]);
    expect(mine[0].error).toContain('manifest.json を JSON として読めません');
    // The parser's English words stay in the console.
    expect(String(mine[0].error).replace(/manifest\.json|JSON/gu, '')).not.toMatch(/[A-Za-z]/u);
    expect(mine[1]).toMatchObject({ manifest: null, error: '書類の種類が不正です' });
    expect(mine[2].manifest!.handoff_id).toBe(sameId);
  });
});

describe('import', () => {
  test('a copy hand-off: rows, stored files with their digests, a backup first, not offered again', async () => {
    const companyId = await seedCompany();
    const workerId = await seedWorker(companyId);
    const otherCompany = await seedCompany();
    const folder = folderName('copy');
    const photos = [makePng(8, 6), makePng(6, 8, [200, 40, 40]), fakeJpeg(9)];
    const manifest = writeHandoff(root, folder, {
      items: [
        item({ doc_type: '資格証・免許証', expiry_date: '2027-03-31', note: '表と裏' }, [
          { file: 'front.PNG', bytes: photos[0] },
          { file: 'back.png', bytes: photos[1] },
        ]),
        item({ doc_type: '保険証券' }, [{ file: 'policy.jpeg', bytes: photos[2] }]),
      ],
    }) as { handoff_id: string; items: { id: string }[] };
    const bundle = (await bundleOf(folder))!;
    const before = backupsOf('import').length;
    const n = await importHandoffFiles(bundle, {
      copies: {
        [manifest.items[0].id]: { workerId, companyId },
        [manifest.items[1].id]: { workerId: null, companyId: otherCompany },
      },
    });
    expect(n).toBe(2);
    expect(backupsOf('import').length).toBe(before + 1);
    const copies = await getHandoffCopies({ workerId });
    expect(copies.map((c) => [c.file_name, c.doc_type, c.expiry_date, c.note, c.company_id])).toEqual([
      ['front.PNG', '資格証・免許証', '2027-03-31', '表と裏', companyId],
      ['back.png', '資格証・免許証', '2027-03-31', '表と裏', companyId],
    ]);
    const companyCopies = await getHandoffCopies({ companyId: otherCompany });
    expect(companyCopies.map((c) => c.file_name)).toEqual(['policy.jpeg']);
    expect(await getHandoffCopies({ companyId })).toEqual([]);
    // Stored as 1.png, 2.png, 3.jpg in one folder below pellumo/<id>/, each checked by sha256sum.
    const all = [...copies, ...companyCopies];
    expect(all.map((c) => localPath(c.file_path).split('/').pop())).toEqual(['1.png', '2.png', '3.jpg']);
    for (const c of all) {
      expect(localPath(c.file_path).startsWith(join(pellumoDir, manifest.handoff_id))).toBe(true);
      const sum = execFileSync('sha256sum', [localPath(c.file_path)], { encoding: 'utf8' }).split(' ')[0];
      expect(sum).toBe(c.sha256);
    }
    expect(await bundleOf(folder)).toBeUndefined();

    // Removing a copy deletes its row only.
    await deleteHandoffCopy(companyCopies[0].id);
    expect(await getHandoffCopies({ companyId: otherCompany })).toEqual([]);
    expect(existsSync(localPath(companyCopies[0].file_path))).toBe(true);
  });

  test('a safety bundle links its project, which is preselected next time', async () => {
    const projectId = await seedProject();
    const pellumoProject = uuid4().toUpperCase();
    const folder = folderName('safety');
    const manifest = writeHandoff(root, folder, {
      format: 'pellumo-safety-bundle-1',
      project: { uuid: pellumoProject, name: '現場' },
      items: [
        item({ scene: '新規入場者教育', title: '4月入場' }, [{ file: 'edu.png', bytes: makePng(4, 4) }]),
        item({ scene: '朝礼', doc_hint: '安全衛生計画書' }, [{ file: 'morning.jpg', bytes: fakeJpeg(7) }]),
      ],
    }) as { items: { id: string }[] };
    expect(await linkedProjectOf(pellumoProject)).toBeNull();
    await importHandoffFiles((await bundleOf(folder))!, {
      projectId,
      photoTargets: { [manifest.items[0].id]: '新規入場者教育記録', [manifest.items[1].id]: '安全衛生計画書' },
    });
    expect(await linkedProjectOf(pellumoProject)).toBe(projectId);
    const photos = await getHandoffSafetyPhotos(projectId);
    expect(photos.map((p) => [p.scene, p.title, p.attach_to, p.doc_hint])).toEqual([
      ['新規入場者教育', '4月入場', '新規入場者教育記録', ''],
      ['朝礼', '', '安全衛生計画書', '安全衛生計画書'],
    ]);
    await setPhotoAttachTarget(photos[1].id, '施工体制台帳一式');
    await expect(setPhotoAttachTarget(photos[1].id, '別の書類')).rejects.toThrow('写真の付け先が不正です');
    expect((await getHandoffSafetyPhotos(projectId))[1].attach_to).toBe('施工体制台帳一式');

    // A second bundle of the same sender project, linked to another project of ours: the link moves.
    const second = await seedProject();
    const next = folderName('safety2');
    const m2 = writeHandoff(root, next, {
      format: 'pellumo-safety-bundle-1',
      project: { uuid: pellumoProject, name: '現場' },
      items: [item({ scene: 'KY活動' }, [{ file: 'ky.jpg', bytes: fakeJpeg(8) }])],
    }) as { items: { id: string }[] };
    await importHandoffFiles((await bundleOf(next))!, { projectId: second, photoTargets: { [m2.items[0].id]: '施工体制台帳一式' } });
    expect(await linkedProjectOf(pellumoProject)).toBe(second);
  });

  describe('failures leave no row and no stored folder', () => {
    test.each([
      ['a photo replaced after listing', '壊れている（SHA-256 が一致しません）'],
      ['the worker moved to another company', '作業員の所属・在籍が変わりました。読み直してください'],
      ['the worker left', '作業員の所属・在籍が変わりました。読み直してください'],
      ['the company deleted', '取り込む先の会社が見つかりません（削除された可能性があります）。読み直してください'],
      ['no company chosen', '写しを付ける作業員か会社を選んでください'],
      ['the folder gone', '受け渡しを読み直してください'],
      ['the manifest changed', '受け渡しの内容が変わりました。読み直して確認してください'],
    ])('%s', async (change, message) => {
      const companyId = await seedCompany();
      const workerId = await seedWorker(companyId, { last_name: '移動', first_name: '一郎' });
      const folder = folderName('fail');
      const manifest = writeHandoff(root, folder, {
        items: [
          item({ doc_type: 'その他', person_name: '移動 一郎' }, [
            { file: 'a.jpg', bytes: fakeJpeg(1) },
            { file: 'b.jpg', bytes: fakeJpeg(2) },
          ]),
        ],
      }) as { handoff_id: string; items: { id: string; taken_at: string; [k: string]: unknown }[] };
      const bundle = (await bundleOf(folder))!;
      const choice = { workerId: workerId as number | null, companyId: companyId as number | null };
      const dir = join(root, folder);
      if (change === 'a photo replaced after listing') writeFileSync(join(dir, 'b.jpg'), fakeJpeg(99));
      if (change === 'the worker moved to another company')
        await updateWorker(workerId, { company_id: await seedCompany(), last_name: '移動', first_name: '一郎' });
      if (change === 'the worker left')
        await updateWorker(workerId, { company_id: companyId, last_name: '移動', first_name: '一郎', retired_at: '2020-01-01' });
      if (change === 'the company deleted') {
        await deleteCompany(companyId);
        choice.workerId = null;
      }
      if (change === 'no company chosen') choice.companyId = null;
      if (change === 'the folder gone') execFileSync('rm', ['-r', dir]);
      if (change === 'the manifest changed')
        writeHandoff(root, folder, {
          handoffId: manifest.handoff_id,
          items: [{ ...manifest.items[0], note: '変更', files: [{ file: 'a.jpg', bytes: fakeJpeg(1) }] }],
        });
      await expect(importHandoffFiles(bundle, { copies: { [manifest.items[0].id]: choice } })).rejects.toThrow(message);
      expect(await handoffRows(manifest.handoff_id)).toBe(0);
      expect(existsSync(join(pellumoDir, manifest.handoff_id))).toBe(false);
      expect(storedFolders(manifest.handoff_id)).toEqual([]);
    });

    test('the project deleted before a safety import', async () => {
      const projectId = await seedProject();
      const folder = folderName('gone');
      const manifest = writeHandoff(root, folder, {
        format: 'pellumo-safety-bundle-1',
        project: { uuid: uuid4(), name: '現場' },
        items: [item({ scene: 'KY活動' }, [{ file: 'ky.jpg', bytes: fakeJpeg(3) }])],
      }) as { handoff_id: string; items: { id: string }[] };
      const bundle = (await bundleOf(folder))!;
      await deleteProject(projectId);
      await expect(importHandoffFiles(bundle, { projectId, photoTargets: { [manifest.items[0].id]: '施工体制台帳一式' } })).rejects.toThrow(
        '取り込む工事が見つかりません（削除された可能性があります）。工事を選び直してください',
      );
      await expect(importHandoffFiles(bundle, { projectId: null, photoTargets: {} })).rejects.toThrow('取り込む工事を選んでください');
      expect(await handoffRows(manifest.handoff_id)).toBe(0);
      expect(existsSync(join(pellumoDir, manifest.handoff_id))).toBe(false);
    });
  });
});
