// The prime's own documents and checklists as a clerk works them: custom
// documents with a template (an untouched template keeps its bytes, read in
// SQL), deleted behind a backup; the prime's checklist read from its workbook,
// edited and registered behind an import backup (the stored JSON read by
// Python); a form basis confirmed and shared with the basis of the same shape.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { agree, exec, schemaReady, shot as shotAs, sql, toast, until } from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'prime_docs', name);

function py(script, ...args) {
  return execFileSync('/usr/bin/python3', ['-c', script, ...args], { encoding: 'utf8' }).trim();
}

/** A column of the database file read by Python's sqlite3, not through the host. */
function dbValue(host, query) {
  return JSON.parse(
    py(
      'import sqlite3,sys,json\nc=sqlite3.connect(sys.argv[1])\nprint(json.dumps(c.execute(sys.argv[2]).fetchall()))',
      join(host.appData, 'calverond.db'),
      query,
    ),
  );
}

function backups(host, kind) {
  try {
    return readdirSync(join(host.appData, 'backups')).filter((n) => n.startsWith(`before-${kind}_`));
  } catch {
    return [];
  }
}

async function ready(t) {
  const host = await t.startHost();
  await agree(host);
  const page = await t.open(host);
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction(() => typeof window.__calverondTest?.output?.mountPanel === 'function');
  await schemaReady(host, 'custom_docs');
  const project = (await exec(host, "INSERT INTO projects (project_name, status) VALUES ('物流倉庫新築工事', 'active')"))[1];
  return { host, page, project };
}

let fixtures = null;
/** The workbooks of the project's fixture script, written once. */
function fixture(name) {
  if (fixtures === null) {
    fixtures = mkdtempSync(join(tmpdir(), 'calverond-prime-docs-'));
    execFileSync('/usr/bin/python3', ['scripts/fixtures/foreign_forms.py', fixtures]);
  }
  return join(fixtures, name);
}

export const journeys = [
  {
    name: 'custom documents: a template chosen, kept untouched through an edit, removed; size refused; deletion behind its backup',
    async run(t) {
      const { host, page, project } = await ready(t);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('custom-docs', id), project);
      const editor = page.locator('[data-custom-docs]');
      await editor.getByText('まだ登録していません。').waitFor();
      await shot(page, '1-custom-empty');

      await editor.getByRole('button', { name: '元請独自の書類を追加' }).click();
      const form = editor.locator('[data-custom-doc-form]');
      await form.getByRole('button', { name: '保存' }).click();
      await toast(page, '書類の名前を入力してください').waitFor();
      await form.getByText('書類の名前を入力してください').waitFor();
      assert.equal(await form.getByRole('textbox', { name: /書類の名前/ }).evaluate((el) => el === document.activeElement), true);

      const dir = join(host.home, '様式');
      mkdirSync(dir, { recursive: true });
      const pdf = join(dir, '誓約書.pdf');
      writeFileSync(pdf, Buffer.from('%PDF-1.4\n% 誓約書の様式\n%%EOF\n', 'utf8'));
      const huge = join(dir, '大きい様式.pdf');
      execFileSync('truncate', ['-s', String(10 * 1024 * 1024 + 1), huge]);
      await host.queueDialog([huge]);
      await form.getByRole('button', { name: '同封する様式を選ぶ' }).click();
      await toast(page, '様式のファイルが大きすぎます（10MB まで）').waitFor();
      await form.getByText('様式なし（相手が自分で用意する書類）').waitFor();

      await form.getByRole('textbox', { name: /書類の名前/ }).fill('  安全衛生誓約書 ');
      await form.getByRole('radio', { name: '作業員ごと' }).check();
      await form.getByRole('textbox', { name: '記入・用意してもらうもの（依頼書に載ります）' }).fill('同封の様式に記名押印してください');
      await form.getByRole('checkbox', { name: '依頼を作るとき、最初から「求める」にする' }).uncheck();
      await host.queueDialog([pdf]);
      await form.getByRole('button', { name: '同封する様式を選ぶ' }).click();
      await form.getByText('様式：誓約書.pdf').waitFor();
      await shot(page, '2-custom-form');
      await form.getByRole('button', { name: '保存' }).click();
      await toast(page, '元請独自の書類を保存しました').waitFor();
      const entry = editor.locator('[data-custom-doc]').first();
      await entry.getByText('安全衛生誓約書').waitFor();
      for (const line of ['作業員ごと', '様式：誓約書.pdf', '選んだ会社だけ']) await entry.getByText(line, { exact: true }).waitFor();

      const digestOfStored = () =>
        py(
          'import sqlite3,sys,base64,hashlib\nc=sqlite3.connect(sys.argv[1])\nd=c.execute("SELECT template_data FROM custom_docs").fetchone()[0]\nprint(hashlib.sha256(base64.b64decode(d)).hexdigest() if d else "")',
          join(host.appData, 'calverond.db'),
        );
      const fileDigest = py('import hashlib,sys; print(hashlib.sha256(open(sys.argv[1],"rb").read()).hexdigest())', pdf);
      assert.equal(digestOfStored(), fileDigest);

      // An edit that does not touch the template keeps its bytes.
      await entry.getByRole('button', { name: '「安全衛生誓約書」を直す' }).click();
      await form.getByRole('textbox', { name: /書類の名前/ }).fill('安全衛生誓約書（2026年度）');
      await form.getByRole('button', { name: '保存' }).click();
      await toast(page, '元請独自の書類を保存しました').waitFor();
      await until(() => dbValue(host, 'SELECT title, template_name FROM custom_docs'), [['安全衛生誓約書（2026年度）', '誓約書.pdf']], 'title changed');
      assert.equal(digestOfStored(), fileDigest, 'the untouched template keeps its bytes');

      // Removing the template empties it.
      await entry.getByRole('button', { name: '「安全衛生誓約書（2026年度）」を直す' }).click();
      await form.getByRole('button', { name: '様式を外す' }).click();
      await form.getByText('様式なし（相手が自分で用意する書類）').waitFor();
      await form.getByRole('button', { name: '保存' }).click();
      await until(() => dbValue(host, 'SELECT template_name, template_data FROM custom_docs'), [['', '']], 'template removed');

      // Deleting asks, then saves a backup first.
      await entry.getByRole('button', { name: '「安全衛生誓約書（2026年度）」を削除' }).click();
      const question = page.getByRole('alertdialog', { name: '元請独自の書類を削除' });
      await question.getByText('元請独自の書類は全部の工事で共通の登録です。').waitFor();
      await shot(page, '3-custom-delete');
      await question.getByRole('button', { name: '削除' }).click();
      await editor.getByText('まだ登録していません。').waitFor();
      assert.equal(backups(host, 'delete-custom-doc').length, 1);
      assert.deepEqual(dbValue(host, 'SELECT COUNT(*) FROM custom_docs'), [[0]]);
    },
  },
  {
    name: 'checklist: read from the prime workbook, tri-state marks, company choices, custom rows linked once, registered behind a backup',
    async run(t) {
      const { host, page, project } = await ready(t);
      const prime = (await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('大成建設工業', '代表 一郎')"))[1];
      const a = (await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('山田設備', '山田 二郎')"))[1];
      const b = (await exec(host, "INSERT INTO companies (company_name, representative) VALUES ('佐藤塗装', '佐藤 三郎')"))[1];
      await exec(host, "INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [project, prime]);
      await exec(host, "INSERT INTO project_companies (project_id, company_id, role, parent_company_id) VALUES ($1, $2, '1次', $3)", [project, a, prime]);
      await exec(host, "INSERT INTO project_companies (project_id, company_id, role, parent_company_id) VALUES ($1, $2, '2次', $3)", [project, b, a]);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('external-checklist', id), project);
      const panel = page.locator('[data-external-checklist]');
      await panel.getByText('工事内容によって求める書類は、要求する側がチェックして一覧に加えます。').waitFor();

      await host.queueDialog([fixture('checklist.xlsx')]);
      await panel.getByRole('button', { name: '元請の提出書類一覧を読み込む' }).click();
      const rows = panel.locator('[data-checklist-row]');
      await until(() => rows.count(), 4, 'four rows read');
      const fire = rows.nth(3);
      assert.equal(await fire.getByRole('textbox', { name: '書類名' }).inputValue(), '火気使用届');
      await fire.getByText('（未確定）').waitFor();
      await fire.getByText('（必要）').waitFor();
      assert.equal(await fire.getByRole('checkbox', { name: '一次に要求する' }).evaluate((el) => el.indeterminate), true);
      const digest = py('import hashlib,sys; print(hashlib.sha256(open(sys.argv[1],"rb").read()).hexdigest())', fixture('checklist.xlsx'));
      await fire.getByText(`基準：checklist.xlsx／SHA-256:${digest}／提出書類一覧／`).waitFor();
      await shot(page, '4-checklist-read');

      // Marks: checked is required, a click on an undetermined one decides it, and it can be undetermined again.
      await fire.getByRole('checkbox', { name: '一次に要求する' }).click();
      await fire.getByText('（必要）').first().waitFor();
      await fire.getByRole('checkbox', { name: '二次以降に要求する' }).uncheck();
      await fire.getByRole('button', { name: '未確定に戻す' }).last().click();
      // Company choices: "follow the tier" removes an entry, the others store a value.
      await fire.getByRole('button', { name: '会社ごとの適用を指定' }).click();
      assert.deepEqual(await fire.getByRole('combobox', { name: '大成建設工業' }).count(), 0, 'the prime is not offered');
      await fire.getByRole('combobox', { name: '山田設備' }).selectOption({ label: 'この会社は対象外' });
      await fire.getByRole('combobox', { name: '山田設備' }).selectOption({ label: '次数の指定に従う' });
      await fire.getByRole('combobox', { name: '佐藤塗装' }).selectOption({ label: '適用条件を要確認' });
      await fire.getByRole('combobox', { name: '対応する提出物' }).selectOption({ label: '元請独自の書類として追加' });

      // Two added rows whose titles differ in spaces and letter width; a blank one stops the registration.
      for (let i = 0; i < 3; i++) await panel.getByRole('button', { name: '任意の書類を一覧に追加' }).click();
      await rows.nth(4).getByRole('textbox', { name: '書類名' }).fill('ＫＹ 活動表');
      await rows.nth(5).getByRole('textbox', { name: '書類名' }).fill('KY活動表');
      await rows.nth(5).getByText('基準：要求側の追加指定 ／ 確認の観点：指定なし').waitFor();
      await panel.getByRole('button', { name: '確認したチェック表を登録' }).click();
      await toast(page, '書類名が未確定の行があります。元のExcelを確認して書類名を入力してください').waitFor();
      assert.equal(backups(host, 'import').length, 0, 'no backup for a refused list');
      await rows.nth(6).getByRole('textbox', { name: '書類名' }).fill('入場時アンケート');
      await shot(page, '5-checklist-edited');
      await panel.getByRole('button', { name: '確認したチェック表を登録' }).click();
      await toast(page, 'チェック表を登録しました。依頼書を作成すると反映されます').waitFor();
      await rows.first().waitFor({ state: 'detached' });
      assert.equal(backups(host, 'import').length, 1);

      const stored = JSON.parse(dbValue(host, `SELECT foreign_checklist_json FROM projects WHERE id = ${project}`)[0][0]);
      const docs = dbValue(host, 'SELECT id, title, default_on, target FROM custom_docs ORDER BY id');
      assert.deepEqual(
        docs.map(([, title, on, target]) => [title, on, target]),
        [
          ['火気使用届', 0, 'company'],
          ['ＫＹ 活動表', 0, 'company'],
          ['入場時アンケート', 0, 'company'],
        ],
      );
      const [fireDoc, kyDoc, surveyDoc] = docs.map(([id]) => String(id));
      assert.deepEqual(
        stored.map((r) => [r.title, r.key, r.first, r.all, r.companyChoices, r.customId ?? null]),
        [
          ['作業員名簿', 'worker_roster', false, false, {}, null],
          ['持込機械使用届', 'machinery', true, null, {}, null],
          ['車両使用届', 'vehicles', false, false, {}, null],
          ['火気使用届', '', true, null, { [String(b)]: null }, fireDoc],
          ['ＫＹ 活動表', '', false, false, {}, kyDoc],
          ['KY活動表', '', false, false, {}, kyDoc],
          ['入場時アンケート', '', false, false, {}, surveyDoc],
        ],
      );

      // The stored list opens again for editing.
      await panel.getByRole('button', { name: '提出書類を選ぶ・追加する' }).click();
      await until(() => rows.count(), 7, 'stored rows open');
      await page.setViewportSize({ width: 900, height: 600 });
      await rows.nth(3).scrollIntoViewIfNeeded();
      await shot(page, '6-checklist-stored-narrow');
    },
  },
  {
    name: 'form bases: a template added, a basis confirmed against its sheet and given to the basis of the same shape',
    async run(t) {
      const { host, page, project } = await ready(t);
      await page.evaluate((id) => window.__calverondTest.output.mountPanel('form-bases', id), project);
      const panel = page.locator('[data-form-basis]');
      await panel.getByRole('heading', { name: '原本・記入要領と記入欄の基準' }).waitFor();
      await host.queueDialog([[fixture('recognition.xlsx')]]);
      await panel.getByRole('button', { name: '基準にする原本を追加' }).click();
      const bases = panel.locator('[data-basis]');
      await until(async () => (await bases.count()) >= 3, true, 'bases of the roster sheets');
      const titled = bases.filter({ hasText: '作業員名簿：' }).first();
      const hidden = bases.filter({ hasText: '非表示の名簿：' }).first();
      const untitled = bases.filter({ hasText: 'Sheet1 (2)：' }).first();
      await titled.getByText('未確認').waitFor();
      await shot(page, '7-bases-added');

      await titled.getByRole('button', { name: /作業員名簿：/ }).click();
      // Nothing confirmed yet: the save is refused with the first problems.
      await titled.getByRole('button', { name: '原本と照合した対応を保存' }).click();
      await toast(page, '原本の版・記入要領の参照箇所、確認者、確認日が必要です').waitFor();
      assert.equal(backups(host, 'import').length, 0, 'a refused basis takes no backup');
      await titled.getByRole('textbox', { name: '原本の版・記入要領の参照箇所' }).fill('2025年4月版 記入要領2頁');
      await titled.getByRole('textbox', { name: '確認者' }).fill('山田');
      const fields = titled.locator('[data-basis-field]');
      const n = await fields.count();
      assert.ok(n >= 3, `fields drafted: ${n}`);
      for (let i = 0; i < n; i++) {
        const row = fields.nth(i);
        const group = await row.getByRole('spinbutton').inputValue();
        await row.getByRole('combobox', { name: /誰の情報か/ }).selectOption(group === '-1' ? 'common' : 'reporter');
        await row.getByRole('combobox', { name: /必要区分/ }).selectOption('optional');
      }
      await shot(page, '8-basis-confirmed');
      await titled.getByRole('button', { name: '原本と照合した対応を保存' }).click();
      await toast(page, '記入欄の基準を保存しました。発行済み依頼へ反映する場合は依頼書を作り直してください').waitFor();
      assert.equal(backups(host, 'import').length, 1, 'the import backup before the save');

      const state = JSON.parse(dbValue(host, `SELECT foreign_templates_json FROM projects WHERE id = ${project}`)[0][0]);
      const stored = state.templates[0].bases.map((b) => [b.sheet, b.checkedBy, b.checkedAt !== '', b.version]);
      const bySheet = Object.fromEntries(stored.map(([sheet, ...rest]) => [sheet, rest]));
      assert.deepEqual(bySheet['作業員名簿'], ['山田', true, '2025年4月版 記入要領2頁']);
      assert.deepEqual(bySheet['非表示の名簿'], ['山田', true, '2025年4月版 記入要領2頁'], 'same form and shape');
      assert.deepEqual(bySheet['Sheet1 (2)'], ['', false, ''], 'another shape');
      await hidden.getByText('確認済み').waitFor();
      await untitled.getByText('未確認').waitFor();
      await page.setViewportSize({ width: 900, height: 600 });
      await titled.locator('[data-basis-field]').first().scrollIntoViewIfNeeded();
      await shot(page, '9-basis-narrow');
    },
  },
];
