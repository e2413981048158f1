// The request letter and checklist made in the real page (fonts fetched from
// the page's own assets under its content-security policy): the same pages
// and text as the generators give in Node, read back with poppler.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const OUT = join(process.cwd(), 'build', 'test-output');

function readBack(base64, name) {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-request-'));
  const path = join(dir, `${name}.pdf`);
  writeFileSync(path, Buffer.from(base64, 'base64'));
  assert.match(execFileSync('qpdf', ['--check', path], { encoding: 'utf8' }), /No syntax or stream encoding errors/);
  const fonts = execFileSync('pdffonts', [path], { encoding: 'utf8' })
    .split('\n')
    .slice(2)
    .filter((l) => l.trim() !== '');
  for (const f of fonts) assert.match(f, /yes\s+no\s+yes/);
  mkdirSync(join(OUT, 'pdf'), { recursive: true });
  execFileSync('pdftoppm', ['-png', '-r', '50', path, join(OUT, 'pdf', `in-page-${name}`)]);
  return execFileSync('pdftotext', [path, '-'], { encoding: 'utf8' }).replace(/\s/g, '');
}

export const journeys = [
  {
    name: 'the request letter and checklist made in the page read back like those made in Node',
    async run(t) {
      const host = await t.startHost();
      const status = await host.invoke('get_eula_status');
      await host.invoke('record_eula_consent', { termsSha256: status.terms_sha256 });
      const page = await t.open(host);
      const refused = [];
      page.on('console', (m) => {
        if (/Content Security Policy|Refused to/i.test(m.text())) refused.push(m.text());
      });
      await page.waitForFunction(() => !!window.__calverondTest?.output?.makeRequestLetter);

      const letter = await page.evaluate(() => window.__calverondTest.output.makeRequestLetter(0, 0, true));
      assert.equal(letter.error, undefined);
      assert.equal(letter.pages, 2);
      const letterText = readBack(letter.base64, 'request-letter');
      for (const s of [
        '安全書類の提出依頼書',
        '（施工体制台帳作成建設工事の通知を兼ねる）',
        '株式会社見本工業御中',
        '依頼番号REQ-20260401-ABC123',
        '【様式を同封】アンケート.xlsx',
        '1/2ページ',
        '2/2ページ',
      ]) {
        assert.ok(letterText.includes(s), s);
      }

      const checklist = await page.evaluate(() => window.__calverondTest.output.makeRequestChecklist(4, 'reminder', true));
      assert.equal(checklist.error, undefined);
      assert.equal(checklist.pages, 1);
      const checklistText = readBack(checklist.base64, 'request-reminder');
      for (const s of ['不足書類の再提出のお願い', '（2回目のご連絡）', '1.まだ届いていない書類・写し（4件）', '元請受領欄'])
        assert.ok(checklistText.includes(s), s);
      assert.ok(!checklistText.includes('ページ'));
      assert.deepEqual(refused, []);
      mkdirSync(join(OUT, 'screens'), { recursive: true });
      await page.screenshot({ path: join(OUT, 'screens', 'request-documents-in-page.png') });
    },
  },
];
