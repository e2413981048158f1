// The inspection and posting editor and the spreadsheet template panel,
// mounted through the test host's panel hook: saving through the queued save
// dialog, the file read back by poppler and openpyxl, the history row, the
// backup before a deletion, and the failures a clerk can meet.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, truncateSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { toast } from './journey_helpers.mjs';

const SCREENS = resolve('build/test-output/screens');

async function shot(page, name) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `documents_output-${name}.png`), fullPage: true });
}

async function queueDialog(host, answers) {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers }),
  });
  if (!res.ok) throw new Error(`queueDialog: ${await res.text()}`);
}

function sql(host, statement) {
  const script = 'import sqlite3,sys,json\nc=sqlite3.connect(sys.argv[1])\nr=c.execute(sys.argv[2]).fetchall()\nc.commit()\nsys.stdout.write(json.dumps(r))';
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, join(host.appData, 'calverond.db'), statement]).toString('utf8'));
}

async function ready(t) {
  const host = await t.startHost();
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
  const page = await t.open(host);
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function');
  const projectId = await page.evaluate(() => window.__calverondTest.output.seedLargeSite(6, 4));
  return { host, page, projectId };
}

/** A workbook written by openpyxl: `body` is Python run on the first sheet `ws`. */
function templateBook(path, body) {
  execFileSync('/usr/bin/python3', ['-c', `import openpyxl,sys\nwb=openpyxl.Workbook()\nws=wb.active\n${body}\nwb.save(sys.argv[1])`, path]);
}

/** The spreadsheet template panel mounted for the project, once it shows. */
async function templatePanel(page, projectId) {
  await page.evaluate((id) => window.__calverondTest.output.mountPanel('excel-templates', id), projectId);
  const panel = page.locator('[data-excel-template-panel]');
  await panel.getByText('Excelテンプレートへの差込（ゼネコン様式）').waitFor();
  return panel;
}

export const journeys = [
  {
    name: 'inspection and posting editor: live preview, a sheet and a two-face posting saved and recorded',
    async run(t) {
      const { host, page, projectId } = await ready(t);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('inspection-editor', id), projectId);
      const editor = page.locator('[data-inspection-posting-editor="inspections"]');
      await editor.getByText('点検表・掲示物のPDF作成').waitFor();
      // The own company is chosen on first load.
      await page.waitForFunction(() => {
        const select = [...document.querySelectorAll('[data-inspection-posting-editor] select')].find((s) => s.id.endsWith('-company'));
        return select?.selectedOptions[0]?.textContent?.endsWith('（自社）');
      });
      await editor.getByLabel('対象（場所・盤番号／名称）').fill('東棟 外部足場');
      await page.locator('canvas[aria-label="PDFの完成形"]').waitFor();
      await shot(page, '1-inspection-editor');
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, '1b-inspection-editor-900');
      await page.setViewportSize({ width: 1200, height: 800 });

      const sheet = join(host.home, 'sheet.pdf');
      await queueDialog(host, [sheet]);
      await editor.getByRole('button', { name: '保存（PDF）' }).click();
      await toast(page, '枠組足場 点検表 を保存しました').waitFor();
      assert.ok(existsSync(sheet));
      assert.match(execFileSync('pdftotext', [sheet, '-']).toString('utf8'), /東棟 外部足場/);
      assert.deepEqual(sql(host, `SELECT document_type FROM documents WHERE project_id = ${projectId} ORDER BY id`), [['inspection_sheet']]);
      assert.equal(await page.evaluate(() => window.__calverondTest.output.savedCalls), 1);
      await shot(page, '2-inspection-saved');

      await page.evaluate((id) => window.__calverondTest.output.mountPanel('posting-editor', id), projectId);
      const posting = page.locator('[data-inspection-posting-editor="postings"]');
      await posting.getByLabel('種類').selectOption('fire_manager');
      await posting.getByLabel('正の氏名').fill('火元 一郎');
      await posting.getByLabel('面数').selectOption('2');
      await page.locator('canvas[aria-label="PDFの完成形"]').waitFor();
      await shot(page, '3-posting-two-faces');
      const postingPath = join(host.home, 'posting.pdf');
      await queueDialog(host, [postingPath]);
      await posting.getByRole('button', { name: '保存（PDF）' }).click();
      await toast(page, '火元責任者 を保存しました').waitFor();
      const text = execFileSync('pdftotext', [postingPath, '-']).toString('utf8');
      assert.equal((text.match(/火元 一郎/g) ?? []).length, 2);
      assert.deepEqual(sql(host, `SELECT document_type FROM documents WHERE project_id = ${projectId} ORDER BY id`), [['inspection_sheet'], ['posting_form']]);

      // A text that does not fit even at the smallest size is refused with the reason. What is typed
      // here is at most 80 characters, which always fit; the project's name comes from the project.
      sql(host, `UPDATE projects SET project_name = '${'長'.repeat(1000)}' WHERE id = ${projectId}`);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('posting-editor', id), projectId);
      await posting.getByLabel('種類').selectOption('fire_manager');
      await posting.getByLabel('正の氏名').fill('火元 一郎');
      await page.getByText('完成形を作れませんでした: 記入内容が長すぎます。').waitFor();
      assert.deepEqual(sql(host, `SELECT document_type FROM documents WHERE project_id = ${projectId} ORDER BY id`), [['inspection_sheet'], ['posting_form']]);
      await shot(page, '4-posting-preview');
    },
  },
  {
    name: 'spreadsheet templates: register, merge, delete after a backup, an old .xls refused, a failed list load',
    async run(t) {
      const { host, page, projectId } = await ready(t);
      const template = join(host.home, '名簿様式.xlsx');
      templateBook(template, "ws['A1']='{{工事名}}'\nws['A3']='{{作業員.番号}}'\nws['B3']='{{作業員.氏名}}'\nws['A5']='以上'");
      const panel = await templatePanel(page, projectId);
      await panel.getByRole('button', { name: '使い方・プレースホルダ一覧' }).click();
      await panel.locator('[data-excel-template-help]').waitFor();
      await shot(page, '5-excel-help');

      await queueDialog(host, [template]);
      await panel.getByRole('button', { name: 'テンプレートを登録' }).click();
      await toast(page, 'テンプレート「名簿様式」を登録しました').waitFor();
      await panel.getByText('登録済みテンプレート（1件）').waitFor();
      await shot(page, '6-excel-registered');

      const merged = join(host.home, 'merged.xlsx');
      await queueDialog(host, [merged]);
      await panel.getByRole('button', { name: '差込', exact: true }).click();
      await toast(page, 'Excel差込完了').waitFor();
      const cells = JSON.parse(
        execFileSync('/usr/bin/python3', [
          '-c',
          "import openpyxl,sys,json\nws=openpyxl.load_workbook(sys.argv[1]).active\nprint(json.dumps([ws['A3'].value, ws['A8'].value, ws['A10'].value]))",
          merged,
        ]).toString('utf8'),
      );
      assert.deepEqual(cells, [1, 6, '以上']);
      assert.deepEqual(sql(host, `SELECT document_type FROM documents WHERE project_id = ${projectId}`), [['excel_template']]);

      const old = join(host.home, 'old.xlsx');
      writeFileSync(old, Buffer.concat([Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]), Buffer.alloc(1024)]));
      await queueDialog(host, [old]);
      await panel.getByRole('button', { name: 'Excelを選んで差込' }).click();
      await toast(page, 'Excel差込に失敗しました').waitFor();
      await shot(page, '7-excel-old-file');

      await panel.getByRole('button', { name: 'テンプレート「名簿様式」を削除' }).click();
      const confirm = page.getByRole('alertdialog').or(page.getByRole('dialog').filter({ hasText: 'テンプレートを削除' }));
      await confirm.getByText('全工事共通のテンプレートです。').waitFor();
      await shot(page, '8-excel-delete-question');
      await confirm.getByRole('button', { name: '削除', exact: true }).click();
      await toast(page, 'テンプレートを削除しました').waitFor();
      const backups = readdirSync(join(host.appData, 'backups')).filter((f) => f.includes('delete-master-record'));
      assert.ok(backups.length >= 1, 'a backup before the deletion');
      assert.deepEqual(sql(host, 'SELECT COUNT(*) FROM excel_templates'), [[0]]);

      sql(host, 'ALTER TABLE excel_templates RENAME TO excel_templates_gone');
      await page.evaluate(() => window.__calverondTest.output.unmountPanel());
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('excel-templates', id), projectId);
      await page.locator('[data-excel-template-panel]').getByText('登録済みテンプレート').first().waitFor();
      await page.getByText('登録済みテンプレートを読み込めませんでした。').waitFor();
      await page.getByRole('button', { name: '読み直す' }).waitFor();
      await shot(page, '9-excel-list-failed');
    },
  },
];

// The refusals on the way in: a template over 5 MB, archives that would
// inflate without bound, a password-protected book, and a one-off merge of a
// file over 32 MB. Each is one sentence in a toast; nothing is stored.
const WORKBOOK_ADVICE =
  '（パスワード付きのファイルや古い .xls 形式は読めません。Excel でパスワードを外し、「Excel ブック（*.xlsx）」で保存し直したファイルを選んでください）';

journeys.push({
  name: 'spreadsheet templates: a book over 5 MB, zip bombs and a password-protected book refused at registration, a file over 32 MB refused for a merge',
  async run(t) {
    const { host, page, projectId } = await ready(t);
    const dir = join(host.home, 'refused');
    mkdirSync(dir, { recursive: true });
    execFileSync('/usr/bin/python3', [resolve('scripts/fixtures/zip_bombs.py'), dir]);
    // Sizes on disk are all the checks look at before reading: sparse files will do.
    const sized = (name, bytes) => {
      const path = join(dir, name);
      writeFileSync(path, Buffer.alloc(0));
      truncateSync(path, bytes);
      return path;
    };
    const overTemplateLimit = sized('大きな様式.xlsx', 5 * 1024 * 1024 + 1);
    const overMergeLimit = sized('巨大な様式.xlsx', 32 * 1024 * 1024 + 1);
    // Office keeps a book protected by a password to open in an OLE container
    // (no tool on this machine writes one): the container's signature is what
    // the reader meets first.
    const locked = join(dir, '保護された様式.xlsx');
    writeFileSync(locked, Buffer.concat([Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]), Buffer.alloc(4096)]));

    const panel = await templatePanel(page, projectId);
    const registering = [
      ['16-excel-over-5mb', overTemplateLimit, 'テンプレートとして登録できるのは5MBまでです。差込だけなら「Excelを選んで差込」を使ってください'],
      ['17-excel-zeros-bomb', join(dir, 'zeros.xlsx'), 'シート「sheet1」を含め、ファイルを展開すると 64.0 MB を超えるため読み込めません。'],
      [
        '18-excel-lying-sizes',
        join(dir, 'patched.xlsx'),
        'ファイルの中身「xl/worksheets/sheet1.xml」が記録された大きさより大きく展開されるため、読み込めません（壊れているか、細工されたファイルです）。',
      ],
      ['19-excel-many-members', join(dir, 'many.xlsx'), 'ファイルの中身の数が多すぎるため読み込めません（20000 個。読み込めるのは 10000 個までです）。'],
      [
        '20-excel-password',
        locked,
        'パスワードで保護されたファイルか、古い形式（.xls）のファイルのため読み込めません（パスワードを外して .xlsx 形式で保存し直してください）。',
      ],
    ];
    for (const [name, path, reason] of registering) {
      await queueDialog(host, [path]);
      await panel.getByRole('button', { name: 'テンプレートを登録' }).click();
      const shown = page
        .locator('[data-toast-type]')
        .filter({ hasText: `テンプレートの登録に失敗しました: ${reason}${WORKBOOK_ADVICE}` })
        .first();
      await shown.waitFor();
      await shot(page, name);
      // Error toasts stay until closed, as a clerk would close each.
      await shown.locator('button').first().click();
      await shown.waitFor({ state: 'detached' });
      // The panel is free again for the next pick.
      await panel.getByRole('button', { name: 'テンプレートを登録' }).and(page.locator(':enabled')).waitFor();
    }
    assert.deepEqual(sql(host, 'SELECT COUNT(*) FROM excel_templates'), [[0]]);
    assert.equal(await panel.locator('[data-template-id]').count(), 0, 'no template listed');

    // A one-off merge reads up to 32 MB; above, it stops before the save dialog.
    await queueDialog(host, [overMergeLimit]);
    await panel.getByRole('button', { name: 'Excelを選んで差込' }).click();
    await toast(page, `Excel差込に失敗しました: ファイルが32MBを超えるため読み込めません。${WORKBOOK_ADVICE}`).waitFor();
    await shot(page, '21-excel-merge-over-32mb');
    assert.deepEqual(sql(host, `SELECT COUNT(*) FROM documents WHERE project_id = ${projectId}`), [[0]]);
    assert.deepEqual(sql(host, 'SELECT COUNT(*) FROM excel_templates'), [[0]]);
    assert.deepEqual(
      readdirSync(dir)
        .filter((f) => !['zeros.xlsx', 'patched.xlsx', 'many.xlsx'].includes(f))
        .sort(),
      ['保護された様式.xlsx', '大きな様式.xlsx', '巨大な様式.xlsx'].sort(),
      'no merged copy written',
    );
  },
});

const mount = (page, name, id) => page.evaluate(([n, i]) => window.__calverondTest.output.mountPanel(n, i), [name, id]);
const probe = (page, key) =>
  page.evaluate(
    (k) => (typeof window.__calverondPreviewProbe[k] === 'function' ? window.__calverondPreviewProbe[k]() : window.__calverondPreviewProbe[k]),
    key,
  );

journeys.push(
  {
    name: 'preview modal: a 9-page roster page by page, Escape, a late result dropped, a damaged PDF',
    async run(t) {
      const host = await t.startHost();
      const status = await host.invoke('get_eula_status');
      await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function');
      const projectId = await page.evaluate(() => window.__calverondTest.output.seedLargeSite(100, 9));
      await mount(page, 'preview-modal', projectId);
      await page.getByRole('button', { name: '見る', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'プレビュー: 作業員名簿' });
      await dialog.locator('canvas[aria-label="PDFの完成形"]').waitFor();
      const counter = dialog.getByTestId('pdf-page-number');
      assert.match(await counter.innerText(), /^1 \/ 9頁$/);
      await dialog.getByRole('button', { name: '次の頁' }).click();
      await dialog.locator('canvas[data-pdf-preview-page="2"]').waitFor();
      assert.match(await counter.innerText(), /^2 \/ 9頁$/);
      await shot(page, '10-modal-roster');
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });

      // Closed while the roster is still being made: the late result never shows.
      await page.getByRole('button', { name: '遅い生成で見る' }).click();
      await dialog.getByText('プレビューを作成中...').waitFor();
      await shot(page, '11-modal-waiting');
      await page.getByTestId('pdf-preview-backdrop').click({ position: { x: 5, y: 5 } });
      await dialog.waitFor({ state: 'detached' });
      const before = await probe(page, 'previewResults');
      await page.evaluate(() => window.__calverondPreviewProbe.releasePreview());
      await page.waitForTimeout(3000);
      assert.equal(await probe(page, 'previewResults'), before);
      assert.equal(await dialog.count(), 0);

      await page.getByRole('button', { name: '壊れたPDFを見る' }).click();
      await dialog.getByText('完成形を描画できませんでした。').waitFor();
      await shot(page, '12-modal-damaged');
    },
  },
  {
    name: 'live preview: three keystrokes make one generation; an error stays until the next success; thumbnails once per revision',
    async run(t) {
      const host = await t.startHost();
      const status = await host.invoke('get_eula_status');
      await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function');
      const projectId = await page.evaluate(() => window.__calverondTest.output.seedLargeSite(1, 1));
      await mount(page, 'live-preview', projectId);
      const preview = page.locator('aside[aria-label="その場の完成形"]');
      await preview.locator('canvas[aria-label="PDFの完成形"]').waitFor();
      const start = await probe(page, 'liveRuns');
      // The preview waits 400 ms after the last change: keystrokes closer than
      // that make one generation. A loaded machine can hold a keystroke back
      // longer, and each such pause may start one more; on a quiet machine
      // there is none, and exactly one generation is made.
      await page.getByLabel('工事名').evaluate((input) => {
        window.__keyTimes = [];
        input.addEventListener('input', () => window.__keyTimes.push(performance.now()));
      });
      await page.getByLabel('工事名').pressSequentially('あいう', { delay: 50 });
      await page.waitForFunction((n) => window.__calverondPreviewProbe.liveRuns > n, start);
      await page.waitForTimeout(1500);
      const pauses = await page.evaluate(() => window.__keyTimes.slice(1).filter((t, i) => t - window.__keyTimes[i] >= 400).length);
      const runs = (await probe(page, 'liveRuns')) - start;
      assert.ok(runs >= 1 && runs <= 1 + pauses, `${runs} generations for three keystrokes with ${pauses} pauses of 400 ms or more`);
      await shot(page, '13-live-preview');

      await page.getByLabel('工事名').pressSequentially('NG');
      await preview.getByText('完成形を作れませんでした: テスト用の失敗です').waitFor();
      await page.waitForTimeout(1000);
      await preview.getByText('完成形を作れませんでした: テスト用の失敗です').waitFor();
      await shot(page, '14-live-error');
      await page.getByLabel('工事名').fill('直した工事');
      await preview.locator('canvas[aria-label="PDFの完成形"]').waitFor();
      assert.equal(await preview.getByText('完成形を作れませんでした').count(), 0);

      await mount(page, 'sample-thumbnail', projectId);
      const image = page.getByRole('img', { name: '脚立・可搬式作業台 点検表の完成形の見本' });
      await image.waitFor();
      assert.equal(await probe(page, 'sampleRuns'), 1);
      await mount(page, 'sample-thumbnail', projectId);
      await image.waitFor();
      assert.equal(await probe(page, 'sampleRuns'), 1);
      await page.getByRole('button', { name: '版を上げる' }).click();
      await page.waitForFunction(() => window.__calverondPreviewProbe.sampleRuns() === 2);
      await image.waitFor();
      await shot(page, '15-thumbnail');
    },
  },
);

// A merge near the sheet's row bound runs in a worker of its own: the panel
// shows the rows written while they are written (the page stays free to
// draw them), then the file comes out whole through the real dialog and fs.
journeys.push({
  name: 'spreadsheet templates: a merge of 18,000 rows shows its progress while it runs and saves the whole sheet',
  async run(t) {
    const { host, page, projectId } = await ready(t);
    const template = join(host.home, '大きな名簿様式.xlsx');
    // 3,000 repeated rows × the site's 6 workers.
    templateBook(
      template,
      "ws['A1']='{{工事名}}'\nfor r in range(2, 3002):\n    ws.cell(r, 1, '{{作業員.番号}}')\n    ws.cell(r, 2, '{{作業員.氏名}}')\nws['A3002']='以上'",
    );
    const panel = await templatePanel(page, projectId);
    // Every text the progress line shows, as it is drawn.
    await page.evaluate(() => {
      window.__mergeProgressSeen = [];
      new MutationObserver(() => {
        const line = document.querySelector('[data-excel-merge-progress]');
        if (line) window.__mergeProgressSeen.push(line.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });

    const merged = join(host.home, 'merged-large.xlsx');
    await queueDialog(host, [template, merged]);
    await panel.getByRole('button', { name: 'Excelを選んで差込' }).click();
    await panel.locator('[data-excel-merge-progress]').waitFor();
    await shot(page, '22-excel-merge-progress');
    await toast(page, 'Excel差込完了').waitFor();
    await panel.locator('[data-excel-merge-progress]').waitFor({ state: 'detached' });

    const seen = await page.evaluate(() => window.__mergeProgressSeen);
    const partial = seen
      .map((text) => /繰り返し行を書いています（([\d,]+) \/ ([\d,]+) 行）/.exec(text ?? ''))
      .filter((m) => m !== null)
      .map((m) => [Number(m[1].replace(/,/g, '')), Number(m[2].replace(/,/g, ''))]);
    assert.ok(
      partial.some(([done, total]) => done < total),
      `the rows were drawn while being written: ${JSON.stringify(seen.slice(0, 5))}`,
    );
    const cells = JSON.parse(
      execFileSync('/usr/bin/python3', [
        '-c',
        "import openpyxl,sys,json\nws=openpyxl.load_workbook(sys.argv[1]).active\nprint(json.dumps([ws.max_row, ws['A2'].value, ws['A18001'].value, ws['A18002'].value]))",
        merged,
      ]).toString('utf8'),
    );
    assert.deepEqual(cells, [18002, 1, 6, '以上']);
    assert.deepEqual(sql(host, `SELECT document_type FROM documents WHERE project_id = ${projectId}`), [['excel_template']]);
  },
});
