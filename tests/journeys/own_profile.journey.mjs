// The shared company profile as a user meets it, in Chromium against test
// hosts: two installations on one shared folder (OBRIVAN_SHARED_DIR), and a
// third PC with its own folder that imports an exported archive.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { eventually } from './journey_helpers.mjs';

const SCREENS = resolve('build/test-output/screens');

async function shot(page, name) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `own_profile-${name}.png`), fullPage: false });
}

async function agree(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

const DB = 'sqlite:calverond.db';

async function sql(host, query, values = []) {
  await host.invoke('plugin:sql|load', { db: DB });
  return await host.invoke('plugin:sql|select', { db: DB, query, values });
}

/** Opens the application, registers an own company, and opens again so the start-up check sees it. */
async function openWithOwnCompany(t, host, name) {
  const page = await t.open(host);
  await page.getByRole('complementary', { name: 'メニュー' }).waitFor();
  // The application creates its tables after the first paint.
  await eventually(
    async () => (await sql(host, "SELECT 1 AS ok FROM pragma_table_info('companies') WHERE name = 'liability_insurance_expiry'")).length > 0,
    'the companies table',
  );
  const cols = ['company_name', 'representative', 'postal_code', 'address', 'phone', 'fax', 'license_number', 'license_type', 'license_expiry', 'insurance_number', 'social_insurance_number', 'retirement_fund_number', 'fiscal_month', 'license_trades', 'license_renewal_date', 'health_insurance_status', 'pension_status', 'emp_insurance_status', 'office_symbol', 'employment_manager', 'ccus_jigyousha_id', 'extra_insurance_company', 'extra_insurance_number', 'extra_insurance_expiry', 'liability_insurance_company', 'liability_insurance_number', 'liability_insurance_expiry'];
  const query = `INSERT INTO companies (${cols.join(', ')}, is_own_company) VALUES (${cols.map((_, i) => `$${i + 1}`).join(', ')}, 1)`;
  await host.invoke('plugin:sql|execute', { db: DB, query, values: cols.map((c) => (c === 'company_name' ? name : '')) });
  await page.reload();
  return page;
}

const dialog = (page, name) => page.getByRole('dialog', { name });

async function openEditorFromPrompt(page, title) {
  await dialog(page, title).waitFor();
  await page.getByRole('button', { name: '自社情報の画面を開く' }).click();
  await page.getByRole('heading', { name: '自社情報', exact: true }).waitFor();
}

async function saveThroughReview(page, { bank = false } = {}) {
  await page.getByTestId('op-save').click();
  const review = dialog(page, '自社情報の変更を確認して保存');
  await review.waitFor();
  const confirm = review.getByRole('button', { name: '確認して保存' });
  if (bank) {
    assert.equal(await confirm.isDisabled(), true, 'a bank change needs the tick');
    await review.getByLabel('振込先口座の変更を確かめました').check();
  }
  return { review, confirm };
}

const message = (page) => page.locator('[role="status"][data-message-tone]');

export const journeys = [
  {
    name: 'a new user publishes the own company, saves through the review, meets a conflict, exports and imports on another PC',
    async run(t) {
      const root = mkdtempSync(join(tmpdir(), 'calverond-journey-shared-'));
      try {
        const shared = join(root, 'shared');
        const a = await t.startHost({ env: { OBRIVAN_SHARED_DIR: shared } });
        const b = await t.startHost({ env: { OBRIVAN_SHARED_DIR: shared } });
        await agree(a);
        await agree(b);

        // PC A: the start-up prompt offers to publish; the user opens the editor instead and fills it in.
        const pa = await openWithOwnCompany(t, a, '基礎工業株式会社');
        await dialog(pa, '自社情報を Obrivan 製品共通にしますか').waitFor();
        await pa.getByText('自社として登録した会社（基礎工業株式会社）を、自社情報として書き出しますか。').waitFor();
        await shot(pa, '01-export-prompt');
        await openEditorFromPrompt(pa, '自社情報を Obrivan 製品共通にしますか');
        await pa.getByText('まだどの製品でも保存されていません。').waitFor();
        await pa.locator('#op-basic-name').fill('基礎工業株式会社');
        await pa.locator('#op-basic-representativeTitle').fill('代表取締役');
        await pa.locator('#op-basic-representativeName').fill('山田太郎');
        await pa.getByRole('button', { name: '許可を足す' }).click();
        await pa.locator('#op-construction-permits-0-authority').fill('東京都知事');
        await pa.locator('#op-construction-permits-0-yearCode').fill('5');
        await pa.locator('#op-construction-permits-0-number').fill('12345');
        await pa.getByRole('button', { name: '業種を足す' }).click();
        await pa.locator('#op-construction-permits-0-trades-0-trade').fill('土木工事業');
        await pa.getByRole('button', { name: '担当者を足す' }).click();
        await pa.locator('#op-staff-0-name').fill('鈴木一郎');
        await pa.getByRole('button', { name: '口座を足す' }).click();
        await pa.locator('#op-bankAccounts-0-bankName').fill('見本銀行');
        await pa.locator('#op-bankAccounts-0-bankCode').fill('0001');
        await pa.locator('#op-bankAccounts-0-branchName').fill('本店');
        await pa.locator('#op-bankAccounts-0-branchCode').fill('001');
        await pa.locator('#op-bankAccounts-0-accountNumber').fill('1234567');
        await pa.locator('#op-bankAccounts-0-holderKana').fill('ｷｿｺｳｷﾞｮｳ');
        await pa.getByText('まだ保存していない変更があります').waitFor();
        await shot(pa, '02-editor-filled');
        const { review, confirm } = await saveThroughReview(pa, { bank: true });
        await shot(pa, '03-review');
        await confirm.click();
        await review.waitFor({ state: 'detached' });
        await message(pa).getByText('保存しました（第1版）。会社の画面の自社にも反映しました。').waitFor();
        await message(pa).scrollIntoViewIfNeeded();
        await shot(pa, '03b-saved');
        const [own] = await sql(a, 'SELECT company_name, representative, license_number, license_trades FROM companies WHERE is_own_company = 1');
        assert.deepEqual(own, { company_name: '基礎工業株式会社', representative: '代表取締役 山田太郎', license_number: '東京都知事 許可（般-5）第12345号', license_trades: '土木工事業' });
        const first = JSON.parse(readFileSync(join(shared, 'company-profile.json'), 'utf8'));
        assert.equal(first.revision, 1);

        // PC B: told that another product changed the profile; it saves a change of its own.
        const pb = await t.open(b);
        await dialog(pb, '自社情報が更新されています').waitFor();
        await shot(pb, '04-apply-prompt');
        await openEditorFromPrompt(pb, '自社情報が更新されています');
        await pb.locator('#op-basic-phone').fill('03-1234-5678');
        const other = await saveThroughReview(pb, { bank: true }); // B has never applied the account
        await other.confirm.click();
        await message(pb).getByText(/保存しました（第2版）。/).waitFor();

        // PC A saves from revision 1: the conflict dialog.
        await pa.locator('#op-basic-fax').fill('03-0000-0000');
        const late = await saveThroughReview(pa);
        await late.confirm.click();
        const conflict = pa.getByRole('alertdialog', { name: 'ほかの製品で変更されました' });
        await conflict.waitFor();
        await conflict.getByText('共通ファイルは第2版になっています').waitFor();
        await shot(pa, '05-conflict');
        await conflict.getByRole('button', { name: '読み直す' }).click();
        await message(pa).getByText('読み直しました。必要なら入れ直して保存してください。').waitFor();
        assert.equal(await pa.locator('#op-basic-phone').inputValue(), '03-1234-5678');

        // PC A exports everything through a queued save dialog.
        const archive = join(root, '自社情報.obprofile');
        await pa.getByRole('button', { name: 'その他' }).click();
        await pa.getByRole('button', { name: '書き出し' }).click();
        const exporting = dialog(pa, '自社情報を書き出す');
        for (const label of ['振込先口座を含める', '担当者と資格（個人情報）を含める', '印影・ロゴ・担当者印の画像を含める']) await exporting.getByLabel(label).check();
        await shot(pa, '06-export-dialog');
        await a.queueDialog([archive]);
        await exporting.getByRole('button', { name: '保存先を選んで書き出す' }).click();
        await message(pa).getByText('自社情報を .obprofile に書き出しました。').waitFor();
        assert.match(execFileSync('unzip', ['-t', archive], { encoding: 'utf8' }), /No errors detected/);

        // PC C, with its own folder and a company of its own, imports the archive.
        const c = await t.startHost();
        await agree(c);
        const pc = await openWithOwnCompany(t, c, '基礎工業株式会社');
        await openEditorFromPrompt(pc, '自社情報を Obrivan 製品共通にしますか');
        await pc.getByRole('button', { name: 'その他' }).click();
        await c.queueDialog([archive]);
        await pc.getByRole('button', { name: '取り込み' }).click();
        const importing = dialog(pc, '取り込む変更を確認');
        await importing.waitFor();
        await importing.getByText(/共通ファイルの変更項目（\d+件）/).waitFor();
        await shot(pc, '07-import-review');
        const take = importing.getByRole('button', { name: '確認して取り込む' });
        assert.equal(await take.isDisabled(), true, 'the imported account needs the tick');
        await importing.getByLabel('振込先口座の変更を確かめました').check();
        await take.click();
        await message(pc).getByText('保存しました（第1版）。会社の画面の自社にも反映しました。').waitFor();
        const onA = JSON.parse(readFileSync(join(shared, 'company-profile.json'), 'utf8'));
        const onC = JSON.parse(readFileSync(join(c.home, '.local', 'share', 'Obrivan', 'Shared', 'company-profile.json'), 'utf8'));
        for (const doc of [onA, onC]) for (const k of ['revision', 'updatedAt', 'updatedBy']) delete doc[k];
        assert.deepEqual(onC, onA);
        await shot(pc, '08-after-import');
      } finally {
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'a file of a newer format is shown but cannot be saved or transferred',
    async run(t) {
      const root = mkdtempSync(join(tmpdir(), 'calverond-journey-shared-'));
      try {
        const shared = join(root, 'shared');
        mkdirSync(shared, { recursive: true });
        const profile = { id: 'p1', basic: { name: '未来工業株式会社' } };
        writeFileSync(
          join(shared, 'company-profile.json'),
          JSON.stringify({ format: 'obrivan-company-profile', formatVersion: 2, revision: 3, updatedAt: null, updatedBy: 'Obrivan Next 3.0', defaultProfileId: 'p1', profiles: [profile] }, null, 2),
        );
        const host = await t.startHost({ env: { OBRIVAN_SHARED_DIR: shared } });
        await agree(host);
        const page = await t.open(host);
        await openEditorFromPrompt(page, '自社情報が更新されています');
        await page.getByText('新しい版の Obrivan 製品が作ったファイルです。読めますが、この版の Calverond では保存できません。').waitFor();
        assert.equal(await page.locator('#op-basic-name').inputValue(), '未来工業株式会社');
        assert.equal(await page.getByTestId('op-save').isDisabled(), true);
        await page.getByRole('button', { name: 'その他' }).click();
        assert.equal(await page.getByRole('button', { name: '書き出し' }).isDisabled(), true);
        assert.equal(await page.getByRole('button', { name: '取り込み' }).isDisabled(), true);
        await shot(page, '10-newer-format-transfer');
        await page.getByText('新しい版の Obrivan 製品が作ったファイルです。').scrollIntoViewIfNeeded();
        await shot(page, '09-newer-format');
        assert.equal(existsSync(join(shared, 'company-profile.json.bak')), false);
      } finally {
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'dates typed in the own-profile editor and saved by Ctrl+Enter from inside the field are stored as dates',
    async run(t) {
      const root = mkdtempSync(join(tmpdir(), 'calverond-journey-shared-'));
      try {
        const shared = join(root, 'shared');
        const host = await t.startHost({ env: { OBRIVAN_SHARED_DIR: shared } });
        await agree(host);
        const page = await t.open(host);
        await page.setViewportSize({ width: 1200, height: 800 });
        await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '設定とデータ' }).click();
        await page.locator('#data-own-profile > summary').click();
        await page.getByRole('button', { name: '自社情報を開く' }).click();
        await page.getByRole('heading', { name: '自社情報', exact: true }).waitFor();
        await page.locator('#op-basic-name').fill('日付工業株式会社');
        // Each case is saved from inside the field, before it was ever left.
        const cases = [
          ['R8.4.1', '2026-04-01', 1],
          ['２０２６－０５－０２', '2026-05-02', 2],
        ];
        for (const [typed, stored, revision] of cases) {
          const field = page.locator('#op-basic-establishedOn');
          await field.fill(typed);
          await field.focus();
          await page.keyboard.press('Control+Enter');
          const review = dialog(page, '自社情報の変更を確認して保存');
          await review.waitFor();
          assert.equal(await field.inputValue(), stored, `${typed} shown as stored before the review`);
          await review.getByRole('button', { name: '確認して保存' }).click();
          await review.waitFor({ state: 'detached' });
          await message(page).getByText(`保存しました（第${revision}版）`, { exact: false }).waitFor();
          // Read back from the file as written, compact, whatever its layout.
          const text = JSON.stringify(JSON.parse(readFileSync(join(shared, 'company-profile.json'), 'utf8')));
          assert.ok(text.includes(`"establishedOn":"${stored}"`), `${typed} stored as ${stored}: ${text.slice(0, 400)}`);
        }
        await shot(page, '11-dates-saved');
      } finally {
        rmSync(root, { recursive: true, force: true });
      }
    },
  },
];
