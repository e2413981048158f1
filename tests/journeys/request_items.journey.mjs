// The request items table as a clerk meets it on the prime's own ledger
// attachments: counts per status and per document, the filter, reasons that
// must not be blank, the question before going back to pending, files
// received into the project folder, shown, and taken off behind a backup
// (the file stays); expiry dates typed as text. Then reminders on a
// subcontractor's request, the PDF read by pdftotext.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { agree, exec, schemaReady, shot as shotAs, sql, toast, until } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'request_items', name);

async function ready(t, options) {
  const host = await t.startHost();
  await agree(host);
  const page = await t.open(host, options);
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function');
  await schemaReady(host, 'request_attachments');
  return { host, page };
}

/** A public work with a subcontractor (so the ledger is required) and a prime with three engineers. */
async function seedSite(host, folder) {
  const project = (
    await exec(
      host,
      "INSERT INTO projects (project_name, client_name, prime_contractor, start_date, end_date, status, public_works, doc_folder) VALUES ('市民会館改修工事', '青葉市', '大成建設工業', '2026-04-01', '2027-03-31', 'active', 1, $1)",
      [folder],
    )
  )[1];
  const prime = (await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('大成建設工業', '代表 一郎')"))[1];
  const sub = (await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('山田設備', '山田 二郎')"))[1];
  await exec(
    host,
    "INSERT INTO project_companies (project_id, company_id, role, manager_engineer, manager_engineer_qual, assistant_engineer, assistant_engineer_qual, specialist_engineer, specialist_engineer_qual) VALUES ($1, $2, '元請', '佐藤 一郎', '1級建築施工管理技士', '鈴木 花子', '技士補', '田中 三郎', '1級電気工事施工管理技士')",
    [project, prime],
  );
  await exec(host, "INSERT INTO project_companies (project_id, company_id, role, parent_company_id, contract_amount) VALUES ($1, $2, '1次', $3, 5000000)", [
    project,
    sub,
    prime,
  ]);
  return { project, prime, sub };
}

export const journeys = [
  {
    name: 'prime attachments: counts, filter, reasons, back to pending, files in the project folder, a removal behind its backup',
    async run(t) {
      const { host, page } = await ready(t);
      // The stored project folder is not reachable in a new run until the clerk picks it again.
      const folder = join(host.home, '市民会館改修工事_安全書類');
      mkdirSync(folder, { recursive: true });
      const { project } = await seedSite(host, folder);
      // A record from an older version, without item key.
      await exec(
        host,
        "INSERT INTO request_attachments (request_id, doc_key, file_name, file_path, file_size, sha256, expiry_date, item_key) VALUES ($1, 'prime', '旧_資格者証.pdf', '/nowhere/旧_資格者証.pdf', 2048, '', '2026-01-31', '')",
        [`prime-${project}`],
      );
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('prime-attachments', id), project);
      const panel = page.locator('[data-prime-attachments]');
      await panel.getByRole('heading', { name: '元請の添付書類（施工体制台帳に添付する、自社の書類）' }).waitFor();
      const engineers = panel.locator('[data-doc-group="技術者の資格・雇用の証明"]');
      const item = (target) => panel.locator('[data-item]').filter({ hasText: target });
      await panel.getByText('書類・写し 4件').waitFor();
      await panel.getByText('以前の版で記録したファイル（書類ごと）').waitFor();
      await shot(page, '1-prime-attachments');

      // Paper for the manager engineer.
      await item('佐藤 一郎').getByRole('button', { name: '紙で受け取った' }).click();
      await item('佐藤 一郎').getByText('紙で受領（ファイルなし）').waitFor();

      // A waiver: blank and white-space reasons cannot be confirmed.
      await item('田中 三郎').getByRole('button', { name: '対象外', exact: true }).click();
      const reason = item('田中 三郎').getByRole('textbox', { name: '対象外にする理由' });
      assert.equal(await reason.evaluate((el) => el === document.activeElement), true, 'the reason field takes the focus');
      assert.equal(await reason.getAttribute('placeholder'), '例: 専門技術者を置かない工事');
      const waive = item('田中 三郎').getByRole('button', { name: '対象外にする' });
      assert.equal(await waive.isDisabled(), true);
      await reason.fill('　 ');
      assert.equal(await waive.isDisabled(), true, 'white space is no reason');
      assert.equal(await waive.locator('xpath=..').getAttribute('title'), '対象外にする理由を入れてください');
      await reason.press('Enter');
      assert.equal(await item('田中 三郎').getAttribute('data-item-status'), 'pending', 'Enter on a blank reason changes nothing');
      await reason.fill('  専門工事は下請が施工  ');
      await shot(page, '2-reason-line');
      await waive.click();
      await item('田中 三郎').getByText('理由：専門工事は下請が施工').waitFor();
      const stored = async () =>
        (await sql(host, 'SELECT item_key, status, note FROM request_items WHERE request_id = $1 ORDER BY item_key', [`prime-${project}`])).map((r) => [
          r.item_key,
          r.status,
          r.note,
        ]);
      await until(
        stored,
        [
          ['prime:engineer', 'received', ''],
          ['prime:specialist', 'waived', '専門工事は下請が施工'],
        ],
        'states stored with the trimmed reason',
      );

      // Counts as a table: header badges and the document groups.
      const badges = async () => panel.locator('[data-request-items] > div').first().locator('[data-status]').allTextContents();
      await until(badges, ['受領 1', '未提出 2', '不備（出し直し） 0', '対象外 1'], 'header badges');
      const groups = async () =>
        panel.locator('[data-doc-group]').evaluateAll((els) => els.map((el) => [el.dataset.docGroup, el.querySelector('[data-group-summary]').textContent]));
      await until(
        groups,
        [
          ['発注者との請負契約書の写し', '受領 0／1'],
          ['技術者の資格・雇用の証明', '受領 1／2（対象外 1）'],
        ],
        'group counts',
      );

      // The filter keeps pending and rejected items only; the group counts stay those of the whole group.
      await panel.getByRole('checkbox', { name: 'そろっていないものだけ表示' }).check();
      const shown = async () => panel.locator('[data-item]').evaluateAll((els) => els.map((el) => el.dataset.itemStatus));
      await until(shown, ['pending', 'pending'], 'only open items');
      assert.equal(await engineers.locator('[data-group-summary]').textContent(), '受領 1／2（対象外 1）');
      await shot(page, '3-filtered');
      await panel.getByRole('checkbox', { name: 'そろっていないものだけ表示' }).uncheck();

      // Back to pending asks first, with the focus on its button; Escape keeps the state.
      await item('佐藤 一郎').getByRole('button', { name: '未提出に戻す' }).click();
      const question = page.getByRole('alertdialog', { name: '未提出に戻す' });
      await question.getByText('「佐藤 一郎（監理技術者）：').waitFor();
      assert.equal(await question.getByRole('button', { name: '未提出に戻す' }).evaluate((el) => el === document.activeElement), true);
      await shot(page, '4-back-to-pending-question');
      await page.keyboard.press('Escape');
      await question.waitFor({ state: 'detached' });
      assert.equal(await item('佐藤 一郎').getAttribute('data-item-status'), 'received');
      await item('佐藤 一郎').getByRole('button', { name: '未提出に戻す' }).click();
      await question.getByRole('button', { name: '未提出に戻す' }).click();
      await until(() => item('佐藤 一郎').getAttribute('data-item-status'), 'pending', 'back to pending');

      // Files for the client contract go to the project folder and show in the viewer.
      const source = join(host.home, '受領', '契約書.pdf');
      mkdirSync(join(host.home, '受領'), { recursive: true });
      writeFileSync(
        source,
        execFileSync('/usr/bin/python3', ['-c', 'import sys; sys.stdout.buffer.write(b"%PDF-1.4\\n1 0 obj<<>>endobj\\ntrailer<<>>\\n%%EOF\\n")']),
      );
      await host.queueDialog([[source], folder]);
      await item('青葉市').getByRole('button', { name: 'ファイルで受け取る' }).click();
      await toast(page, '1件を工事フォルダへ整理しました').waitFor();
      const link = item('青葉市').locator('[data-record] button').first();
      await link.waitFor();
      const records = await sql(host, "SELECT id, file_path FROM request_attachments WHERE item_key = 'prime:client_contract'");
      assert.equal(records.length, 1);
      const placed = records[0].file_path;
      assert.ok(placed.startsWith(join(folder, '元請(自社)の添付書類')), placed);
      assert.ok(existsSync(placed));
      await item('青葉市').getByText('受領 ').first().waitFor();
      await link.click();
      const viewer = page.getByRole('dialog');
      await viewer.getByText('保存場所：').waitFor();
      await shot(page, '5-file-viewer');
      await page.keyboard.press('Escape');
      await viewer.waitFor({ state: 'detached' });

      // The same file again is skipped.
      await host.queueDialog([[source]]);
      await item('青葉市').getByRole('button', { name: 'ファイルで受け取る' }).click();
      await toast(page, '0件を工事フォルダへ整理しました（同じファイル 1件は飛ばしました）').waitFor();

      // Taking the record off asks, saves a backup first, keeps the file.
      await item('青葉市').getByRole('button', { name: '記録を外す' }).click();
      const removal = page.getByRole('alertdialog', { name: '受け取ったファイルの記録を外す' });
      await removal.getByText('をこの行から外しますか？（ファイルは工事フォルダに残ります。').waitFor();
      await shot(page, '6-removal-question');
      await removal.getByRole('button', { name: '外す' }).click();
      await removal.waitFor({ state: 'detached' });
      await until(
        async () => (await sql(host, "SELECT COUNT(*) AS n FROM request_attachments WHERE item_key = 'prime:client_contract'"))[0].n,
        0,
        'record gone',
      );
      assert.ok(existsSync(placed), 'the file itself stays');
      const backups = readdirSync(join(host.appData, 'backups')).filter((n) => n.startsWith('before-delete-project-record_'));
      assert.equal(backups.length, 1, 'one backup before the removal');
      assert.equal(await item('青葉市').getAttribute('data-item-status'), 'received', 'the state stays');

      // Expiry dates are typed: an unreadable one is refused and nothing is stored; a past one shows its remark in red.
      const expiry = item('鈴木 花子').getByRole('textbox', { name: '有効期限' });
      await expiry.fill('来年の3月');
      await expiry.press('Tab');
      await toast(page, '有効期限の日付が読めません。YYYY-MM-DD で入力してください').waitFor();
      assert.deepEqual(await sql(host, "SELECT expiry_date FROM request_items WHERE item_key = 'prime:assistant'"), []);
      await expiry.fill('2020/4/1');
      await expiry.press('Tab');
      await until(
        async () => (await sql(host, "SELECT expiry_date FROM request_items WHERE item_key = 'prime:assistant'"))[0]?.expiry_date,
        '2020-04-01',
        'expiry stored',
      );
      await item('鈴木 花子').getByText('※期限切れ').waitFor();
      // The older record's expiry is saved on the record itself.
      const older = panel.locator('[data-older-records]');
      await older.getByText('※期限切れ').waitFor();
      await older.getByRole('textbox', { name: '有効期限' }).fill('2099-12-31');
      await older.getByRole('textbox', { name: '有効期限' }).press('Tab');
      await until(
        async () => (await sql(host, "SELECT expiry_date FROM request_attachments WHERE item_key = ''"))[0].expiry_date,
        '2099-12-31',
        'older expiry',
      );
      await shot(page, '7-expiry');
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, '8-narrow');
    },
  },
  {
    name: 'reminders at 23:30 Japan time: defaults, date refusals, the rebuild before an action, the PDF, copy and two recorded reminders',
    async run(t) {
      // Late in the Japanese day, when the page and the host must still agree on today.
      const { host, page } = await ready(t, { at: '23:30' });
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
      const folder = join(host.home, '市民会館改修工事_安全書類');
      const { project } = await seedSite(host, folder);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('seed-request', id), project);
      await page.locator('[data-seeded-request]').waitFor();
      const [{ request_id: requestId, due_date: firstDue }] = await sql(host, 'SELECT request_id, due_date FROM submission_requests WHERE project_id = $1', [
        project,
      ]);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('reminder', id), project);
      const box = page.locator(`[data-reminder="${requestId}"]`);
      await box.getByText('まだ催促していません').waitFor();
      const today = await page.evaluate(() => {
        const d = new Date();
        return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
      });
      const plus = (days) => {
        const [y, m, d] = today.split('-').map(Number);
        return new Date(Date.UTC(y, m - 1, d + days)).toISOString().slice(0, 10);
      };
      const due = box.getByRole('textbox', { name: '新しい提出期限（空欄なら変えない）' });
      // A week from today, unless the request's own due date is later: a reminder never shortens it.
      assert.equal(await due.inputValue(), firstDue > plus(7) ? firstDue : plus(7), 'the later of a week from today and the current due date');
      await box.getByText('不足を最新にしてから、再提出のお願い（PDF）と連絡文を作ります。').waitFor();
      await shot(page, 'r1-reminder-start');

      // A past due date is refused before anything is prepared.
      await due.fill(plus(-1));
      await box.getByRole('button', { name: 'いまの不足で催促を準備する' }).click();
      await toast(page, `新しい提出期限に過去の日付（${plus(-1)}）は入れられません。今日（${today}）以降の日付にするか、空欄にしてください。`).waitFor();
      await due.fill(plus(7));
      await box.getByRole('button', { name: 'いまの不足で催促を準備する' }).click();
      const heading = box.locator('[data-prepared-heading]');
      await heading.waitFor();
      const headingText = await heading.textContent();
      assert.match(headingText, /^1回目の催促・不足 \d+件$/);
      assert.ok(!headingText.endsWith('不足 0件'), 'the fresh request misses documents');
      const message = box.getByRole('textbox', { name: '連絡文' });
      assert.ok(!(await message.inputValue()).startsWith('（'), 'the first reminder has no count line');
      assert.equal(await box.getByRole('combobox', { name: '送る方法' }).inputValue(), 'メール');
      assert.equal(await box.getByRole('textbox', { name: '催促した日' }).inputValue(), today);
      await shot(page, 'r2-prepared');

      // A past date typed in the prepared view and "record" pressed: the refusal, nothing recorded.
      const preparedDue = box.getByRole('textbox', { name: '新しい提出期限（空欄なら変えない）' });
      await preparedDue.fill('2020-01-01');
      await box.getByRole('button', { name: '催促したことを記録' }).click();
      await toast(page, '新しい提出期限に過去の日付（2020-01-01）は入れられません。').waitFor();
      await box.getByText('新しい提出期限に過去の日付（2020-01-01）は入れられません。').waitFor();
      await shot(page, 'r3-past-date');
      assert.deepEqual(await sql(host, 'SELECT id FROM request_reminders'), []);

      // A changed date rebuilds the reminder first; the PDF is saved on the second press.
      await preparedDue.fill(plus(10));
      await box.getByRole('button', { name: '再提出のお願い（PDF）を保存' }).click();
      await toast(page, '新しい提出期限で中身を作り直しました。確かめてから、もう一度押してください。').waitFor();
      const pdf = join(host.home, '再提出のお願い.pdf');
      await host.queueDialog([pdf]);
      await box.getByRole('button', { name: '再提出のお願い（PDF）を保存' }).click();
      await toast(page, `再提出のお願い（PDF）を保存しました: ${pdf}`).waitFor();
      execFileSync('qpdf', ['--check', pdf]);
      const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
      assert.ok(text.includes('山田設備'), text.slice(0, 300));
      assert.ok(text.includes(`提出期限:${plus(10)}`), 'the new due date appears');
      execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', pdf, join('build/test-output/screens', 'request_items-r4-reminder-pdf')]);

      // Copy puts the message on the clipboard.
      await box.getByRole('button', { name: '連絡文をコピー' }).click();
      await toast(page, '連絡文をコピーしました。メールなどに貼り付けて送ってください。').waitFor();
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await message.inputValue());

      // A sent-on date in the future is refused; then FAX, recorded with the new due date.
      const sentOn = box.getByRole('textbox', { name: '催促した日' });
      await sentOn.fill(plus(1));
      await box.getByRole('button', { name: '催促したことを記録' }).click();
      await toast(page, `催促した日に先の日付（${plus(1)}）は入れられません。送った日（今日か、それより前）にしてください。`).waitFor();
      await sentOn.fill(today);
      await box.getByRole('combobox', { name: '送る方法' }).selectOption('FAX');
      await box.getByRole('button', { name: '催促したことを記録' }).click();
      await toast(page, `1回目の催促を記録しました（${today}・FAX`.replace('・FAX', `・期限 ${plus(10)}）`)).waitFor();
      await box.getByText(`催促 1回（最後 ${today}・FAX）`).waitFor();
      const stored = await sql(host, 'SELECT sent_on, method, new_due_date, item_count FROM request_reminders WHERE request_id = $1', [requestId]);
      assert.equal(stored.length, 1);
      assert.deepEqual([stored[0].sent_on, stored[0].method, stored[0].new_due_date], [today, 'FAX', plus(10)]);
      assert.equal((await sql(host, 'SELECT due_date FROM submission_requests WHERE request_id = $1', [requestId]))[0].due_date, plus(10));
      assert.notEqual(firstDue, plus(10));

      // The second reminder starts from the due date the first one gave, never a shorter one.
      await until(
        () => box.getByRole('textbox', { name: '新しい提出期限（空欄なら変えない）' }).inputValue(),
        plus(10),
        'the second default keeps the deadline',
      );
      // The second reminder says so; recorded with an empty due date, the request keeps its own.
      await box.getByRole('textbox', { name: '新しい提出期限（空欄なら変えない）' }).fill('');
      await box.getByRole('button', { name: 'いまの不足で催促を準備する' }).click();
      await heading.waitFor();
      assert.match(await heading.textContent(), /^2回目の催促・不足 \d+件$/);
      assert.ok((await message.inputValue()).startsWith('（2回目のご連絡です）\n'));
      assert.ok((await message.inputValue()).includes(`提出期限：${plus(10)}`), 'the message quotes the current due date');
      await box.getByRole('button', { name: '催促したことを記録' }).click();
      await toast(page, `2回目の催促を記録しました（${today}・期限 変更なし）`).waitFor();
      assert.equal((await sql(host, 'SELECT due_date FROM submission_requests WHERE request_id = $1', [requestId]))[0].due_date, plus(10));
      await box.getByRole('button', { name: '催促の記録（2回）' }).click();
      const rows = await box
        .getByRole('table', { name: '催促の記録' })
        .locator('tbody tr')
        .evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
      assert.equal(rows.length, 2);
      assert.deepEqual(rows[0].slice(0, 3), ['1', today, 'FAX']);
      assert.deepEqual([rows[1][0], rows[1][2], rows[1][4]], ['2', 'メール', '—']);
      await shot(page, 'r5-history');
    },
  },
];
