// The request round trip between two installations, through the pages only:
// the prime issues a kit to a first-tier company that has two lower tiers; the
// subcontractor, on its own host and home, loads the request and returns a
// package; the prime imports it (incomplete: a birth date came blank), rejects
// an item with a reason, records a reminder; the corrected package fills the
// birth date on the same worker; the rest comes on paper and as files received
// on the items; the request ends 「そろった」 and the company's bundle binds the
// received files (read back by qpdf, pdftotext and pdfinfo).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  agree,
  buildCompanyBundle,
  companyCard,
  exec,
  importReturnOnTab,
  issueOneKit,
  numberedPdf,
  openProjectTab,
  readPdf,
  receiveFilesOnItem,
  receiveOnPaper,
  schemaReady,
  shot as shotAs,
  sql,
  subcontractorHost,
  until,
} from './journey_helpers.mjs';

const shot = (page, name) => shotAs(page, 'round_trip', name);

async function seedPrime(host, folder) {
  const id = async (q, v = []) => (await exec(host, q, v))[1];
  const project = await id(
    "INSERT INTO projects (project_name, client_name, prime_contractor, site_address, start_date, end_date, status, public_works, building_ichishiki, important_facility, doc_folder) VALUES ('駅前ビル新築工事', 'ヤマダ市', '駅前建設株式会社', '東京都千代田区1-1', '2026-04-01', '2027-03-31', 'active', 0, 0, 0, $1)",
    [folder],
  );
  const company = (name) => id("INSERT INTO companies (company_name, representative, phone) VALUES ($1, '代表 一郎', '03-0000-0000')", [name]);
  const prime = await company('駅前建設株式会社');
  const a = await company('甲工業株式会社');
  const b = await company('乙設備株式会社');
  const c = await company('丙塗装株式会社');
  const assign = (co, role, parent, amount) =>
    exec(host, 'INSERT INTO project_companies (project_id, company_id, role, parent_company_id, contract_amount) VALUES ($1, $2, $3, $4, $5)', [
      project,
      co,
      role,
      parent,
      amount,
    ]);
  await assign(prime, '元請', null, 0);
  await assign(a, '1次', prime, 3_000_000);
  // What the prime and 甲 agreed in their contract, entered by the prime in the structure.
  await exec(
    host,
    "UPDATE project_companies SET work_content = '鉄筋工事', work_start_date = '2026-05-01', work_end_date = '2026-12-31', contract_date = '2026-04-10', chief_engineer = '甲 次郎', chief_engineer_qual = '1級土木施工管理技士', engineer_exclusive = '非専任', foreign_worker_status = '無' WHERE project_id = $1 AND company_id = $2",
    [project, a],
  );
  await assign(b, '2次', a, 1_000_000);
  await assign(c, '3次', b, 500_000);
  return { project, a, b, c };
}

/** 甲's own data on its own installation: a full company and one worker whose birth date is left blank at first. */
async function seedSubcontractor(sub) {
  const company = (
    await exec(
      sub,
      "INSERT INTO companies (company_name, representative, postal_code, address, phone, license_number, license_type, license_expiry, license_trades, insurance_number, health_insurance_status, pension_status, emp_insurance_status, extra_insurance_company, extra_insurance_number, extra_insurance_expiry, liability_insurance_company, liability_insurance_number, liability_insurance_expiry, is_own_company) VALUES ('甲工業株式会社', '甲 太郎', '100-0001', '東京都千代田区2-2', '03-1111-2222', '東京都知事許可（般-5）第12345号', '一般', '2029-03-31', '鉄筋工事業', '13-1-23-456789-000', '加入', '加入', '加入', '見本損保', 'R-1234', '2027-03-31', '見本損保', 'L-5678', '2027-03-31', 1)",
    )
  )[1];
  const worker = (
    await exec(
      sub,
      "INSERT INTO workers (company_id, last_name, first_name, last_name_kana, first_name_kana, birth_date, gender, address, phone, blood_type, emergency_contact, emergency_phone, health_check_date, health_insurance_type, pension_type, employment_insurance, occupation, experience_years) VALUES ($1, '山田', '一郎', 'やまだ', 'いちろう', '', '男', '東京都', '090-0000-0000', 'A', '山田 花子', '090-1111-1111', '2026-02-01', '協会けんぽ', '厚生年金', 1, '鉄筋工', 10)",
      [company],
    )
  )[1];
  return { company, worker };
}

export const journeys = [
  {
    name: 'prime and subcontractor: issued, returned, imported incomplete, rejected, reminded, corrected, received, bound, 「そろった」',
    async run(t) {
      const host = await t.startHost();
      await agree(host);
      const page = await t.open(host);
      await page.setViewportSize({ width: 1200, height: 800 });
      await schemaReady(host, 'request_attachments');
      const folder = join(host.home, 'Documents', '駅前ビル_安全書類');
      const ids = await seedPrime(host, folder);
      const work = join(host.home, 'やりとり');
      mkdirSync(work, { recursive: true });

      // 1. The kit of 甲, into a chosen folder.
      await openProjectTab(page, '駅前ビル新築工事', '提出');
      const tab = page.locator('[data-requirements-tab]');
      const rowOf = (companyId) => tab.locator(`[data-status-table] [data-status-company="${companyId}"]`);
      await rowOf(ids.a).getByText('未依頼').waitFor();
      const requestPath = await issueOneKit(host, page, join(work, 'kits'));
      const [{ request_id: requestId }] = await sql(host, 'SELECT request_id FROM submission_requests WHERE project_id = $1 AND company_id = $2', [
        ids.project,
        ids.a,
      ]);
      await shot(page, '1-issued');

      // 2. 甲 answers on its own installation.
      let subIds = null;
      const subcontractor = await subcontractorHost(t, {
        requestPath,
        shotPrefix: 'round_trip',
        async seed(sub) {
          subIds = await seedSubcontractor(sub);
        },
      });
      // 甲 answers what the request asks: no works that need a qualification, nothing brought in, no further subcontracting.
      const answers = subcontractor.page.locator('[data-answers]');
      for (const select of await answers.getByRole('combobox').all()) await select.selectOption('なし');
      await subcontractor.page.getByRole('checkbox', { name: '該当する作業なし' }).check();
      await shot(subcontractor.page, 'sub-host-answered');
      const firstPackage = join(work, '甲_提出.json');
      await subcontractor.build(firstPackage);

      // 3. Imported: incomplete, the blank birth date among what is missing.
      const lastCheck = async () => JSON.parse((await sql(host, 'SELECT last_check_json AS j FROM submission_requests WHERE request_id = $1', [requestId]))[0].j);
      const said = await importReturnOnTab(host, page, firstPackage, '甲工業株式会社', requestId);
      assert.match(said, /^取り込みました。不足・確認事項が \d+ 件あります（連絡文を作りました）。$/);
      assert.equal((await sql(host, 'SELECT status FROM submission_requests WHERE request_id = $1', [requestId]))[0].status, 'incomplete');
      const first = await lastCheck();
      assert.deepEqual(
        first.issues.map((i) => [i.target, i.item]),
        [['山田 一郎', '生年月日']],
        'only the blank birth date is missing from the data',
      );
      // The companies below 甲 are the prime's own task, shown on the tab and not sent.
      assert.ok(!first.issues.some((i) => /提出書類一覧で指定/.test(i.item)));
      // One count wherever it is shown: the status row says what the notice lists.
      const count = first.issues.length + first.paperPending.length;
      await rowOf(ids.a).getByText(`不足・確認 ${count}件`).waitFor();
      assert.ok(said.includes(`${count} 件`), said);
      await shot(page, '2-imported-incomplete');

      const card = await companyCard(page, ids.a);
      const tasks = card.locator('[data-prime-tasks]');
      await tasks.getByText(/乙設備株式会社：配下会社に求める書類を提出書類一覧で指定してください/).waitFor();
      await tasks.getByText(/丙塗装株式会社：配下会社に求める書類を提出書類一覧で指定してください/).waitFor();

      // 4. One item rejected with a reason.
      const items = card.locator('[data-item]');
      await items.first().waitFor();
      const rejected = items.first();
      const rejectedKey = await rejected.getAttribute('data-item');
      await rejected.getByRole('button', { name: '不備（出し直し）' }).click();
      await rejected.getByRole('textbox', { name: '不備の内容（相手に伝えます）' }).fill('印が押されていません');
      await rejected.getByRole('button', { name: '不備にする' }).click();
      await card.locator(`[data-item="${rejectedKey}"]`).getByText('不備の内容：印が押されていません').waitFor();
      await shot(page, '3-rejected');

      // 5. A reminder prepared and recorded; its message carries the rejection, not the prime's own task.
      const reminder = card.locator(`[data-reminder="${requestId}"]`);
      await reminder.getByRole('button', { name: 'いまの不足で催促を準備する' }).click();
      await reminder.locator('[data-prepared-reminder]').waitFor();
      const message = await reminder.getByRole('textbox', { name: '連絡文' }).inputValue();
      assert.ok(message.includes('印が押されていません'), message);
      assert.ok(!message.includes('提出書類一覧'), message);
      const heading = await reminder.locator('[data-prepared-heading]').textContent();
      await reminder.getByRole('button', { name: '催促したことを記録' }).click();
      await reminder.getByText(/^催促 1回（最後 /).waitFor();
      assert.equal((await sql(host, 'SELECT COUNT(*) AS n FROM request_reminders WHERE request_id = $1', [requestId]))[0].n, 1);
      const [{ item_count: reminded }] = await sql(host, 'SELECT item_count FROM request_reminders WHERE request_id = $1', [requestId]);
      assert.equal(heading, `1回目の催促・不足 ${reminded}件`);
      await shot(page, '4-reminded');

      // 6. 甲 enters the birth date and returns a corrected package; it fills the same worker.
      await exec(subcontractor.sub, "UPDATE workers SET birth_date = '1980-04-01' WHERE id = $1", [subIds.worker]);
      const corrected = join(work, '甲_提出_修正.json');
      await subcontractor.build(corrected);
      await shot(subcontractor.page, 'sub-host-corrected');
      await importReturnOnTab(host, page, corrected, '甲工業株式会社', requestId);
      await until(
        async () => (await sql(host, "SELECT birth_date FROM workers WHERE last_name = '山田' AND first_name = '一郎'")).map((w) => w.birth_date),
        ['1980-04-01'],
        'the blank birth date filled on the one worker',
      );
      await until(async () => (await lastCheck()).issues.some((i) => /生年月日/.test(i.item)), false, 'the birth date no longer asked for');
      await shot(page, '5-corrected-imported');

      // 7. Files received on items (the rejected one again, and one more), the rest on paper.
      const src = join(host.home, '受け取った写し');
      mkdirSync(src, { recursive: true });
      const contract = join(src, '下請契約書.pdf');
      await numberedPdf(contract, 'contract', 3);
      const photo = join(src, '保険証券.jpg');
      execFileSync('convert', ['-size', '600x800', 'xc:#7799bb', '-quality', '85', photo]);
      const card2 = await companyCard(page, ids.a);
      await receiveFilesOnItem(host, page, card2.locator(`[data-item="${rejectedKey}"]`), [contract]);
      const other = card2.locator('[data-item][data-item-status="pending"]').first();
      await receiveFilesOnItem(host, page, other, [photo]);
      await receiveOnPaper(page, card2);
      await card2.getByRole('button', { name: '直した内容で確認し直す' }).click();
      await until(async () => (await lastCheck()).paperPending.length, 0, 'nothing pending after the re-check');

      // 8. Complete: 「そろった」 for the first-tier company with two lower tiers.
      await until(async () => (await sql(host, 'SELECT status FROM submission_requests WHERE request_id = $1', [requestId]))[0].status, 'complete', 'complete');
      await rowOf(ids.a).getByText('そろった').waitFor();
      await card2.getByText('依頼した内容はそろっています').waitFor();
      await shot(page, '6-complete');
      await page.setViewportSize({ width: 900, height: 600 });
      await shot(page, '6b-complete-900');
      await page.setViewportSize({ width: 1200, height: 800 });

      // 9. The company's bundle binds the files received on the items.
      const out = join(host.home, 'Documents', '甲工業_提出書類一式.pdf');
      const bundled = await buildCompanyBundle(host, page, '甲工業株式会社', out);
      assert.ok(!bundled.includes('綴じられなかったファイル'), bundled);
      const pdf = readPdf(out);
      for (let i = 1; i <= 3; i++) assert.ok(pdf.flat.includes(`contractpage${i}`), `contract page ${i} bound`);
      assert.ok(pdf.flat.includes('甲工業株式会社（依頼番号'), 'the subtitle names the company and the request');
      assert.ok(pdf.pages >= 1 + 1 + 3 + 1, `pages: ${pdf.pages}`);
      execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '2', out, join('build/test-output/screens', 'round_trip-7-bundle-page')]);
      await shot(page, '7-bundle-saved');
    },
  },
];
