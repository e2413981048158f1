// The law amounts on the data page: the built-in table, importing a signed
// update, reverting, a user's own amount, a stored file that no longer
// verifies, the amber box once the check is old, and a host without a key.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { testHostBinary } from './host.mjs';
import { toast } from './journey_helpers.mjs';

const SCREENS = resolve('build/test-output/screens');

async function shot(page, name) {
  mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: join(SCREENS, `law_amounts-${name}.png`), fullPage: true });
}

async function agree(host) {
  const status = await host.invoke('get_eula_status');
  await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
}

/** A key pair and a signed update of serial 3 (ledger total 5,500万円 from 2025-02-01). */
function makeKeyAndFile() {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-law-journey-'));
  execFileSync('openssl', ['genpkey', '-algorithm', 'RSA', '-pkeyopt', 'rsa_keygen_bits:3072', '-out', join(dir, 'private.pem')], { stdio: 'ignore' });
  execFileSync('openssl', ['pkey', '-in', join(dir, 'private.pem'), '-pubout', '-out', join(dir, 'public.pem')], { stdio: 'ignore' });
  const payload = {
    format: 'calverond-law-data',
    schema: 1,
    id: 'update-3',
    serial: 3,
    issued_on: '2026-10-01',
    checked_on: '2026-09-30',
    kind: 'update',
    note: '更新ファイル（試験用）',
    amounts: {
      ledger_total: [
        { from: '2023-01-01', general: 45000000, building: 70000000 },
        { from: '2025-02-01', general: 55000000, building: 80000000 },
      ],
      special_contractor_total: [{ from: '2025-02-01', general: 50000000, building: 80000000 }],
      exclusive_amount: [{ from: '2025-02-01', general: 45000000, building: 90000000 }],
      exclusive_exception_amount: [{ from: '2024-12-13', general: 100000000, building: 200000000 }],
      specific_specialty_amount: [{ from: '2025-02-01', general: 45000000, building: 45000000 }],
      minor_work: [{ from: '1900-01-01', general: 5000000, building: 15000000 }],
    },
  };
  writeFileSync(join(dir, 'payload.json'), JSON.stringify(payload));
  const signer = join(dirname(testHostBinary()), 'src', 'law_data', 'calverond-sign-law-data');
  writeFileSync(join(dir, 'update.cvlaw'), execFileSync(signer, ['sign', join(dir, 'private.pem'), join(dir, 'payload.json')]));
  return dir;
}

async function queueDialog(host, answers) {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ answers }),
  });
  assert.equal(res.ok, true);
}

async function openDataPage(page) {
  await page.getByRole('complementary', { name: 'メニュー' }).getByRole('button', { name: '設定とデータ' }).click();
  await page.locator('#data-law > summary').click();
  await page.locator('#data-law [data-law-panel]').waitFor();
}

function storedUpdateFile(host) {
  const db = join(host.appData, 'calverond.db');
  const script =
    "import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\nr=c.execute(\"SELECT value FROM app_settings WHERE key='law.update_file'\").fetchone()\nsys.stdout.write(r[0] if r else '<none>')";
  return execFileSync('/usr/bin/python3', ['-c', script, db]).toString('utf8');
}

export const journeys = [
  {
    name: 'built-in amounts, import of a signed update, revert, a user amount, and a stored file that no longer verifies',
    async run(t) {
      const dir = makeKeyAndFile();
      try {
        const host = await t.startHost({ env: { CALVEROND_TEST_LAW_PUBLIC_KEY: join(dir, 'public.pem') } });
        await agree(host);
        const page = await t.open(host);
        await page.clock.setFixedTime(new Date('2026-10-05T10:00:00+09:00'));
        await page.reload();
        await openDataPage(page);
        const panel = page.locator('[data-law-panel]');
        await panel.getByText('入っています（指紋').waitFor();
        assert.match(
          await panel.locator('[data-law-status]').innerText(),
          /使っている基準額：アプリに入っている値（令和8年9月版・通し番号 1・条文と照合した日 令和8年9月11日）／判定の基準日 令和8年10月5日（今日）/,
        );
        assert.equal(await panel.locator('[data-law-row="ledger_total"] td').nth(1).innerText(), '5,000万円');
        await shot(page, '1-builtin');

        // Import.
        await queueDialog(host, [join(dir, 'update.cvlaw')]);
        await panel.getByRole('button', { name: '更新ファイルを読み込む' }).click();
        await toast(page, '法令データを読み込みました（通し番号 3・照合日 令和8年9月30日）').waitFor();
        assert.equal(await panel.locator('[data-law-row="ledger_total"] td').nth(1).innerText(), '5,500万円');
        assert.equal(storedUpdateFile(host), readFileSync(join(dir, 'update.cvlaw'), 'utf8'));
        await panel.getByRole('button', { name: '改正前の額（履歴）を見る' }).click();
        await shot(page, '2-imported');

        // Revert.
        await panel.getByRole('button', { name: 'アプリに入っている値に戻す' }).click();
        const dialog = page.getByRole('alertdialog');
        await dialog.getByText('読み込んだ更新ファイルを使うのをやめ').waitFor();
        await shot(page, '3-revert-confirm');
        await dialog.getByRole('button', { name: '戻す' }).click();
        await toast(page, 'アプリに入っている基準額に戻しました').waitFor();
        assert.equal(await panel.getByRole('button', { name: 'アプリに入っている値に戻す' }).count(), 0);
        assert.equal(storedUpdateFile(host), '<none>');

        // A user amount.
        await panel.getByRole('button', { name: '基準額を入力' }).click();
        const form = panel.locator('[data-law-form]');
        await form.getByLabel('項目').selectOption('ledger_total');
        await form.getByLabel('施行日').fill('2026-04-01');
        await form.getByLabel('建築一式工事以外（万円）').fill('６，０００');
        await form.getByLabel('建築一式工事（万円）').fill('9000万円');
        await form.getByLabel('根拠（必須）').fill('令和8年政令第1号');
        await shot(page, '4-user-form');
        await form.getByRole('button', { name: '追加する' }).click();
        await toast(page, '基準額を追加しました。判定に反映されます').waitFor();
        const row = panel.locator('[data-law-row="ledger_total"]');
        assert.equal(await row.locator('td').nth(1).innerText(), '6,000万円');
        assert.equal(await row.locator('td').nth(4).innerText(), '利用者が入力した値');
        assert.match(
          await panel.locator('[data-law-overrides]').innerText(),
          /令和8年4月1日から 6,000万円（建築一式 9,000万円）｜根拠 令和8年政令第1号｜入力 令和8年10月5日｜判定に使っています/,
        );
        await shot(page, '5-user-amount');

        // Put the update back, then spoil the stored copy: the next start refuses it.
        await queueDialog(host, [join(dir, 'update.cvlaw')]);
        await panel.getByRole('button', { name: '更新ファイルを読み込む' }).click();
        await toast(page, '法令データを読み込みました').waitFor();
        const db = await host.invoke('plugin:sql|load', { db: 'sqlite:calverond.db' });
        // The page may still be storing the file it just imported: spoil the stored copy until it stays spoiled.
        let spoiled = false;
        for (let i = 0; i < 20 && !spoiled; i++) {
          await host.invoke('plugin:sql|execute', {
            db,
            query: "UPDATE app_settings SET value = replace(value, '55000000', '56000000') WHERE key = 'law.update_file'",
            values: [],
          });
          await page.waitForTimeout(250);
          const stored = await host.invoke('plugin:sql|select', { db, query: "SELECT value FROM app_settings WHERE key = 'law.update_file'", values: [] });
          spoiled = String(stored[0]?.value ?? '').includes('56000000');
        }
        assert.ok(spoiled, 'the stored update file could not be spoiled');
        await page.reload();
        await toast(page, '保存されている法令データの更新ファイルを使えません（署名が一致しません。').waitFor();
        await openDataPage(page);
        await panel.locator('[data-law-load-error]').waitFor();
        await shot(page, '6-tampered');
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'a check older than 183 days shows the amber box; a host without a key disables the import',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.clock.setFixedTime(new Date('2027-03-14T10:00:00+09:00'));
      await page.reload();
      await openDataPage(page);
      const panel = page.locator('[data-law-panel]');
      await panel.getByText('この版にはまだ入っていません').waitFor();
      assert.equal(
        await panel.locator('[data-law-stale]').innerText(),
        '条文と照合してから 184 日たっています。法改正がないか確かめてください。改正があれば更新ファイルを読み込むか、下の「基準額を入力」で入れてください。',
      );
      assert.equal(await panel.getByRole('button', { name: '更新ファイルを読み込む' }).isDisabled(), true);
      await shot(page, '7-stale-keyless');
    },
  },
];
