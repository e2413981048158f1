// The submission file page of the exchange page, both positions, in Chromium
// against two test hosts: the subcontractor answers a request with a package
// file, the prime hands out a blank intake sheet and imports returns that came
// without a request. Files written are read back with Python's json and
// openpyxl; rows with the host's own SQL.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { agree, eventually, exec, shot, sql } from './journey_helpers.mjs';

const PY = '/usr/bin/python3';
const SCRIPTS = resolve('tests/project');

/** The page creates the schema; the journey inserts once it is there. */
const schemaReady = (host) => eventually(() => sql(host, 'SELECT 1 FROM project_machines LIMIT 1').then(() => true), 'schema');

async function insert(host, query, values = []) {
  const answer = await exec(host, query, values);
  return Array.isArray(answer) ? answer[1] : answer.lastInsertId;
}

/** Reloads once the data is in, and sets the own-profile offer aside (it is not asked again). */
async function reloadAfterSeed(page) {
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
  const offer = page.getByRole('dialog', { name: '自社情報を Obrivan 製品共通にしますか' });
  await offer.getByRole('button', { name: '今はしない' }).click();
  await offer.waitFor({ state: 'detached' });
}

async function openExchange(page) {
  const menu = page.getByRole('complementary', { name: 'メニュー' });
  await menu.getByRole('button', { name: '書類のやりとり' }).click();
  await page.getByRole('heading', { name: '提出ファイル（元請 ⇔ 下請のデータの受け渡し）' }).waitFor();
}

/** Two frames: whatever was already resolved has been drawn. */
const settle = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(null)))));

function requestFile(dir) {
  const doc = (key, title, level, collect, extra = {}) => ({
    key,
    title,
    level,
    collect,
    requested: true,
    locked: false,
    condition: '',
    what: `${title}を提出してください`,
    why: '',
    basis: '',
    ...extra,
  });
  const request = {
    kind: 'Calverond-SubmissionRequest',
    version: '1.0.0',
    request_id: 'REQ-20260401-SUB001',
    created_at: '2026-04-01',
    due_date: '2026-04-20',
    project: {
      name: '見本ビル新築工事',
      client_name: '見本不動産',
      site_address: '東京都',
      start_date: '2026-04-01',
      end_date: '2027-03-31',
      public_works: false,
      building_ichishiki: null,
    },
    prime: { company_name: '元請建設株式会社', license_number: '国土交通大臣許可（特-1）第1号' },
    requester: { company_name: '元請建設株式会社', person: '担当 花子', phone: '03-1111-2222', email: '', submit_to: '' },
    target: {
      company_name: '見本工業',
      role: '1次',
      parent_company_name: '',
      contract_amount: 9900000,
      contract_date: '2026-03-20',
      work_content: '鉄筋工事',
      work_start_date: '2026-04-10',
      work_end_date: '2026-09-30',
    },
    ledger: { status: 'yes', reason: '' },
    exclusive_required: 'unknown',
    docs: [
      doc('worker_roster', '作業員名簿', 'legal', 'sheet'),
      doc('health_check', '健康診断の実施日', 'legal', 'sheet'),
      doc('ledger_assignment', '施工体制台帳（下請負人の記載事項）', 'legal', 'sheet'),
      doc('resub_notice', '再下請負通知書', 'legal', 'sheet'),
      doc('machinery', '持込機械等使用届', 'conditional', 'sheet', { condition: '機械を持ち込む場合' }),
      doc('vehicles', '工事・通勤用車両届', 'conditional', 'sheet', { copies: '車検証・保険証券の写し' }),
      doc('social_insurance_proof', '社会保険の加入を確かめる書類', 'prime', 'paper'),
    ],
    electronic_consent: { obtained: true, date: '2026-03-01' },
    note: '',
    foreign_bases: [],
  };
  const path = join(dir, '依頼.json');
  writeFileSync(path, JSON.stringify(request, null, 2));
  return path;
}

const readJson = (path) =>
  JSON.parse(
    execFileSync(PY, ['-c', 'import json,sys; print(json.dumps(json.load(open(sys.argv[1], encoding="utf-8")), ensure_ascii=False))', path], {
      encoding: 'utf8',
    }),
  );

export const journeys = [
  {
    name: 'subcontractor: request, company and scope, answers, machines, gap check, build with one question, saved inputs',
    async run(t) {
      const dir = mkdtempSync(join(tmpdir(), 'calverond-journey-sub-'));
      try {
        const host = await t.startHost();
        await agree(host);
        const page = await t.open(host);
        await page.setViewportSize({ width: 1200, height: 800 });
        await schemaReady(host);
        const a = await insert(host, "INSERT INTO companies (company_name, representative, is_own_company) VALUES ('見本工業', '見本 一郎', 1)");
        const b = await insert(host, "INSERT INTO companies (company_name, representative) VALUES ('別工業', '別 代表')");
        const p = await insert(host, "INSERT INTO projects (project_name) VALUES ('見本ビル新築工事')");
        const w1 = await insert(host, "INSERT INTO workers (company_id, last_name, first_name, birth_date) VALUES ($1, '山田', '太郎', '1980-05-15')", [a]);
        const w2 = await insert(host, "INSERT INTO workers (company_id, last_name, first_name, birth_date) VALUES ($1, '佐藤', '次郎', '1985-01-02')", [a]);
        await insert(host, "INSERT INTO workers (company_id, last_name, first_name, birth_date) VALUES ($1, '鈴木', '三郎', '1990-03-04')", [a]);
        await insert(host, "INSERT INTO workers (company_id, last_name, first_name, birth_date) VALUES ($1, '別', '人', '1990-03-04')", [b]);
        for (const w of [w1, w2]) await insert(host, 'INSERT INTO project_workers (project_id, worker_id) VALUES ($1, $2)', [p, w]);
        await insert(
          host,
          "INSERT INTO project_companies (project_id, company_id, role, chief_engineer, contract_amount, work_content) VALUES ($1, $2, '1次', '見本 主任', 3500000, '基礎工事')",
          [p, a],
        );
        await insert(
          host,
          "INSERT INTO project_companies (project_id, company_id, role, chief_engineer, work_content) VALUES ($1, $2, '1次', '別 主任', '内装工事')",
          [p, b],
        );
        await insert(host, "INSERT INTO project_machines (project_id, company_id, machine_name, specification) VALUES ($1, $2, 'バックホウ', '0.45m3')", [
          p,
          a,
        ]);

        await reloadAfterSeed(page);
        await openExchange(page);
        const company = page.getByLabel('提出する会社（自社）', { exact: true });
        const scope = page.getByLabel('含める作業員', { exact: true });
        const chief = page.getByLabel('主任技術者', { exact: true });
        assert.equal(await company.inputValue(), String(a), 'the own company comes first');
        await page.getByText('作業員 3 名').waitFor();
        await shot(page, 'submission', 'sub-01-start');

        // A slow answer for the first company never lands after the second is chosen.
        await page.evaluate((id) => window.__calverondSubmissionTest.hold(id), a);
        await scope.selectOption(String(p));
        await company.selectOption(String(b));
        await eventually(async () => (await chief.inputValue()) === '別 主任', "the second company's chief engineer");
        await page.evaluate((id) => window.__calverondSubmissionTest.release(id), a);
        await settle(page);
        await settle(page);
        assert.equal(await chief.inputValue(), '別 主任');
        assert.equal(await page.getByLabel('請け負った工事の内容', { exact: true }).inputValue(), '内装工事');
        await page.getByText('作業員 0 名').waitFor();

        // Back to the own company: the untouched automatic values give way to its own.
        await company.selectOption(String(a));
        await eventually(async () => (await chief.inputValue()) === '見本 主任', "the own company's chief engineer");
        await page.getByText('選んだ工事の体制の内容（主任技術者・工期など）を初期値として読み込みました。').waitFor();
        await page.getByText('作業員 2 名').waitFor();

        // 1. The request: only the empty fields are filled from it.
        await host.queueDialog([requestFile(dir)]);
        await page.getByRole('button', { name: '依頼ファイルを読み込む（.json）' }).click();
        await page.getByText('依頼を読み込みました。求められている書類を確かめてください。').waitFor();
        await page.getByText('元請からのお知らせ（施工体制台帳を作る工事です）').waitFor();
        assert.equal(await page.getByLabel('請け負った工事の内容', { exact: true }).inputValue(), '基礎工事');
        assert.equal(await page.getByLabel('契約日', { exact: true }).inputValue(), '2026-03-20');
        assert.equal(await page.getByLabel('請負金額（円・任意）', { exact: true }).inputValue(), '3500000');
        await page.locator('[data-submission-step="1"]').scrollIntoViewIfNeeded();
        await shot(page, 'submission', 'sub-02-request');

        // 3. Answers and machines.
        await page.getByLabel('この工事で、さらに下請に出す予定（再下請）', { exact: true }).selectOption('なし');
        assert.equal(await page.getByLabel('再下請先の会社名（「あり」のとき）', { exact: true }).isDisabled(), true);
        await page.getByLabel('現場へ機械を持ち込む予定', { exact: true }).selectOption('あり');
        await page.getByRole('button', { name: '工事に登録した機械を読み込む' }).click();
        await page.getByText('持ち込む機械（1台）').waitFor();
        await page.getByRole('button', { name: '機械を追加' }).click();
        await page.getByText('持ち込む機械（2台）').waitFor();
        await page.locator('#machine-1-machine_name').fill('発電機');
        await page.locator('#machine-1-inspection_date').fill('R8.4.1');
        await page.locator('#machine-1-inspection_date').press('Tab');
        assert.equal(await page.locator('#machine-1-inspection_date').inputValue(), '2026-04-01');
        await page.getByLabel('車両の乗り入れの予定', { exact: true }).selectOption('あり');
        await page.getByText('あわせて 車検証・保険証券の写し を元請へお渡しください（ファイルの添付・紙のどちらでも）。').waitFor();
        await page.getByRole('button', { name: '車両を追加' }).click();
        await page.locator('#site-vehicles-0-vehicle_name').fill('ライトバン');
        await page.locator('[data-machines]').scrollIntoViewIfNeeded();
        await shot(page, 'submission', 'sub-03-machines');
        // The answer changes to "なし": the rows stay typed but leave the package.
        await page.getByLabel('現場へ機械を持ち込む予定', { exact: true }).selectOption('なし');
        assert.equal(await page.locator('[data-machines]').count(), 0);

        // A typo in the amount is refused under the field, then corrected.
        await page.getByLabel('請負金額（円・任意）', { exact: true }).fill('三百五十万');
        await page.getByText('請負金額は数値で入力してください（三百五十万）').waitFor();
        await page.getByLabel('請負金額（円・任意）', { exact: true }).fill('３，５００，０００円');

        // 4. The gap check.
        await page.getByRole('button', { name: '記入漏れを確認する' }).click();
        const result = page.locator('[data-check-result]');
        await result.waitFor();
        await result.getByText(/記入漏れ \d+ 項目/).waitFor();
        await result.getByRole('cell', { name: '作業員（健康診断日）' }).first().waitFor();
        await result.getByText('□ 見本工業：社会保険の加入を確認できる書面の写し').waitFor();
        await result.getByText(/^※ 健康保険の資格確認書/).waitFor();
        await result.scrollIntoViewIfNeeded();
        await shot(page, 'submission', 'sub-04-check');

        // 5. Build: asked once, then saved without asking again.
        const out = join(dir, '提出.json');
        await host.queueDialog([out]);
        await page.getByRole('button', { name: '依頼への返送として提出ファイルを作る' }).click();
        const ask = page.getByRole('alertdialog', { name: '記入漏れがあります' });
        await ask.waitFor();
        await shot(page, 'submission', 'sub-05-ask');
        await ask.getByRole('button', { name: 'このまま作る' }).click();
        await page.getByText('提出ファイルを保存しました。メールなどで元請へ送ってください。').waitFor();
        assert.equal(
          await page.getByRole('button', { name: '依頼への返送として提出ファイルを作る' }).evaluate((el) => el === document.activeElement),
          true,
          'focus back on the opener',
        );
        const pkg = readJson(out);
        assert.equal(pkg.kind, 'Calverond-SubmissionPackage');
        assert.equal(pkg.response.request_id, 'REQ-20260401-SUB001');
        assert.equal(pkg.response.answers.resub_planned, 'なし');
        assert.equal(pkg.response.answers.machinery_planned, 'なし');
        assert.equal(pkg.response.answers.vehicles_planned, 'あり');
        assert.deepEqual(pkg.machines, []);
        assert.deepEqual(
          pkg.site_records.vehicles.map((v) => v.vehicle_name),
          ['ライトバン'],
        );
        assert.deepEqual(pkg.workers.map((w) => w.worker.last_name).sort(), ['佐藤', '山田']);
        assert.equal(pkg.assignment.contract_amount, 3500000);
        assert.equal(pkg.assignment.chief_engineer, '見本 主任');
        assert.equal(pkg.meta.project_name, '見本ビル新築工事');

        // Reloading restores the inputs with the notice; clearing removes them.
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
        await openExchange(page);
        await page.getByText('前に開いたときの入力（読み込んだ依頼を含む）を戻しました。アプリを閉じると消えます。').waitFor();
        await page.getByText('元請からのお知らせ（施工体制台帳を作る工事です）').waitFor();
        assert.equal(await page.getByLabel('車両の乗り入れの予定', { exact: true }).inputValue(), 'あり');
        await shot(page, 'submission', 'sub-06-restored');
        await page.getByRole('button', { name: '入力をすべて消す' }).click();
        await page.getByRole('button', { name: '依頼ファイルを読み込む（.json）' }).waitFor();
        assert.equal(await page.evaluate(() => sessionStorage.getItem('calverond.packageDraft')), null);
        assert.equal(await page.getByText('前に開いたときの入力').count(), 0);

        // Bad request files: the reader's text in a red box, nothing loaded.
        const notJson = join(dir, 'not.json');
        writeFileSync(notJson, '{ broken');
        await host.queueDialog([notJson]);
        await page.getByRole('button', { name: '依頼ファイルを読み込む（.json）' }).click();
        await page.locator('[data-red-box]').getByText('ファイルを読み取れませんでした（JSONとして解析できません）').waitFor();
        const huge = join(dir, 'huge.json');
        writeFileSync(huge, '');
        truncateSync(huge, 40 * 1024 * 1024);
        await host.queueDialog([huge]);
        await page.getByRole('button', { name: '依頼ファイルを読み込む（.json）' }).click();
        await page
          .locator('[data-red-box]')
          .getByText(/ファイルが大きすぎるため読み込めません/)
          .waitFor();
        await shot(page, 'submission', 'sub-07-bad-request');
        await page.setViewportSize({ width: 900, height: 600 });
        await shot(page, 'submission', 'sub-08-small-window');
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'prime: position kept, blank sheet, filled sheet and legacy package imported with project, tier and parent after a backup',
    async run(t) {
      const dir = mkdtempSync(join(tmpdir(), 'calverond-journey-prime-'));
      try {
        const host = await t.startHost();
        await agree(host);
        const page = await t.open(host);
        await page.setViewportSize({ width: 1200, height: 800 });
        await schemaReady(host);
        const prime = await insert(host, "INSERT INTO companies (company_name, representative, is_own_company) VALUES ('元請建設', '元請 代表', 1)");
        const p = await insert(host, "INSERT INTO projects (project_name, prime_contractor) VALUES ('見本ビル新築工事', '元請建設')");
        await insert(host, "INSERT INTO projects (project_name) VALUES ('別の工事')");
        await insert(host, "INSERT INTO project_companies (project_id, company_id, role) VALUES ($1, $2, '元請')", [p, prime]);

        await reloadAfterSeed(page);
        await openExchange(page);
        await page.getByLabel('元請として：下請から受け取る', { exact: true }).check();
        assert.equal(await page.evaluate(() => localStorage.getItem('calverond.packageRole')), '"prime"');
        await page.getByText('提出依頼を出した会社の返送は、「工事 → 開く → ［提出］タブ」で取り込みます').waitFor();
        await shot(page, 'submission', 'prime-01-start');

        // Section A: the button waits for a project; the sheet is read with openpyxl.
        const make = page.getByRole('button', { name: '入力用 Excel シートを作る' });
        assert.equal(await make.isDisabled(), true);
        await page.getByLabel('工事*', { exact: true }).selectOption({ label: '見本ビル新築工事' });
        await page.getByLabel('宛先の会社名（任意）', { exact: true }).fill('株式会社 見本工業');
        await page.getByLabel('連絡事項（任意）', { exact: true }).first().fill('4月20日までに返送');
        const blank = join(dir, 'blank.xlsx');
        await host.queueDialog([blank]);
        await make.click();
        await page.getByText('入力用シートを保存しました。下請へ渡し、記入後に返送してもらってください。').waitFor();
        const sheet = JSON.parse(
          execFileSync(
            PY,
            [
              '-c',
              [
                'import json, sys, openpyxl',
                'wb = openpyxl.load_workbook(sys.argv[1])',
                'meta = wb["_calverond"]',
                'texts = [str(c.value) for ws in wb.worksheets for row in ws.iter_rows() for c in row if c.value is not None]',
                'print(json.dumps({"state": meta.sheet_state, "meta": {str(r[0].value): r[1].value for r in meta.iter_rows() if r[0].value}, "texts": texts}, ensure_ascii=False, default=str))',
              ].join('\n'),
              blank,
            ],
            { encoding: 'utf8' },
          ),
        );
        assert.equal(sheet.state, 'veryHidden');
        assert.equal(sheet.meta.project_name, '見本ビル新築工事');
        assert.equal(sheet.meta.requester, '元請建設');
        assert.ok(
          sheet.texts.some((s) => s.includes('株式会社 見本工業')),
          'company',
        );
        assert.ok(
          sheet.texts.some((s) => s.includes('4月20日までに返送')),
          'note',
        );

        const backups = () => readdirSync(join(host.appData, 'backups')).filter((n) => n.startsWith('before-import')).length;
        const pick = page.getByRole('button', { name: 'ファイルを選ぶ（.json／.xlsx）' });

        // Files that are refused: the reader's text, no backup.
        const refusals = [
          ['not.json', '{ nope', 'ファイルを読み取れませんでした（JSONとして解析できません）'],
          ['request.json', readFileSync(requestFile(dir), 'utf8'), 'これは元請からの提出依頼ファイルです（提出ファイルではありません）。'],
          [
            'backup.json',
            JSON.stringify({ app: 'Calverond', version: '1.1.0', exported_at: '2026-04-01', data: { companies: [] } }),
            'これはバックアップファイルです',
          ],
        ];
        for (const [name, body, message] of refusals) {
          const path = join(dir, name);
          writeFileSync(path, body);
          await host.queueDialog([path]);
          await pick.click();
          await page.locator('[data-red-box]').getByText(message, { exact: false }).waitFor();
        }
        const huge = join(dir, 'huge.xlsx');
        writeFileSync(huge, '');
        truncateSync(huge, 40 * 1024 * 1024);
        await host.queueDialog([huge]);
        await pick.click();
        await page
          .locator('[data-red-box]')
          .getByText(/ファイルが大きすぎるため読み込めません/)
          .waitFor();
        await shot(page, 'submission', 'prime-02-refused');
        assert.equal(existsSync(join(host.appData, 'backups')) ? backups() : 0, 0);

        // A filled sheet into the project, second tier under the prime.
        const filled = join(dir, 'filled.xlsx');
        execFileSync(PY, [join(SCRIPTS, 'fill_intake_sheet.py'), blank, filled]);
        await host.queueDialog([filled]);
        await pick.click();
        const loaded = page.locator('[data-loaded-return]');
        await loaded.getByText('入力用 Excel シート').waitFor();
        await loaded.getByText('株式会社 見本工業').waitFor();
        await loaded.getByText(/^確かめてください（\d+ 件）$/).waitFor();
        await page.getByLabel('取り込んだあと、工事に入れる（任意）', { exact: true }).selectOption({ label: '見本ビル新築工事' });
        await page.getByLabel('施工体制上の役割', { exact: true }).selectOption('2次');
        await page.getByText('候補は、この工事に入っている会社だけです').waitFor();
        await page.getByLabel('上位会社（この会社に注文した会社）', { exact: true }).selectOption({ label: '元請｜元請建設' });
        await loaded.scrollIntoViewIfNeeded();
        await shot(page, 'submission', 'prime-03-sheet-loaded');
        await page.getByRole('button', { name: 'この内容で取り込む' }).click();
        const result = page.locator('[data-import-result]');
        await result.getByText('取り込みました：株式会社 見本工業').waitFor();
        await result.getByText('会社：新しく登録').waitFor();
        await result.getByText(/^工事に入れた：会社1社・作業員 \d+ 名$/).waitFor();
        await shot(page, 'submission', 'prime-04-imported');
        const [row] = await sql(
          host,
          "SELECT pc.role, pc.parent_company_id FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE c.company_name = '株式会社 見本工業' AND pc.project_id = $1",
          [p],
        );
        assert.deepEqual(row, { role: '2次', parent_company_id: prime });
        const workers = await sql(
          host,
          "SELECT w.last_name FROM workers w JOIN companies c ON c.id = w.company_id WHERE c.company_name = '株式会社 見本工業' ORDER BY w.last_name",
        );
        assert.ok(workers.length >= 3, JSON.stringify(workers));
        assert.equal(backups(), 1, 'a backup before the import without overwriting');

        // A legacy package: two labour-insurance numbers block the import until one is chosen.
        const legacy = join(dir, 'legacy.json');
        writeFileSync(
          legacy,
          JSON.stringify({
            kind: 'Calverond-SubmissionPackage',
            version: '1.2.0',
            created_at: '2026-05-10T23:30:00.000Z',
            meta: { submitted_by: '旧版工業', project_name: '見本ビル新築工事', note: '旧版から' },
            company: { company_name: '旧版工業', insurance_number: '13-1-11-111111-000', labor_insurance_number: '13-1-22-222222-000' },
            workers: [{ worker: { last_name: '古川', first_name: '一', birth_date: '1970-01-01' }, qualifications: [] }],
          }),
        );
        await host.queueDialog([legacy]);
        await pick.click();
        await loaded.getByText('作成日：2026-05-11').waitFor();
        await loaded.getByText('労働保険番号が競合しています').waitFor();
        const importButton = page.getByRole('button', { name: 'この内容で取り込む' });
        assert.equal(await importButton.isDisabled(), true);
        await shot(page, 'submission', 'prime-05-legacy-conflict');
        await loaded.getByLabel(/旧列（labor_insurance_number）/).check();
        assert.equal(await importButton.isDisabled(), false);
        await page.getByLabel(/同じ名前の会社がすでにあるとき/).check();
        await importButton.click();
        await page.locator('[data-import-result]').getByText('取り込みました：旧版工業').waitFor();
        const [legacyCompany] = await sql(host, "SELECT insurance_number FROM companies WHERE company_name = '旧版工業'");
        assert.equal(legacyCompany.insurance_number, '13-1-22-222222-000');
        assert.equal(backups(), 2, 'a backup before the import with overwriting');

        // The position survives a reload.
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.ipcReady === '1');
        await openExchange(page);
        assert.equal(await page.getByLabel('元請として：下請から受け取る', { exact: true }).isChecked(), true);
        await page.setViewportSize({ width: 900, height: 600 });
        await shot(page, 'submission', 'prime-06-small-window');
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  },
];
