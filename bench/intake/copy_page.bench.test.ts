// Times page evidence plus the fields of every copy kind on a dense recognised
// page: 60 lines, about 2,500 characters, every profile word once. The target
// is under 50 ms per page (small beside about a second of OCR); the figure is
// printed, nothing is asserted about time.
import { expect, test } from 'vitest';
import { COPY_KINDS, WORD_PROFILES } from '../../web/received/copy_kind_tables';
import { extractCopyFields } from '../../web/received/copy_fields';
import { ocrPageEvidence } from '../../web/received/copy_page_evidence';

function densePage(): string {
  const words = [...new Set(WORD_PROFILES.flatMap((p) => p.words))];
  const lines: string[] = [];
  for (let i = 0; i < 60; i += 1) {
    const word = words[i % words.length];
    const filler = 'の記載事項を確認した内容による書類の写しです'.slice(0, 18 + (i % 10));
    lines.push(`${word} ${filler} 令和${(i % 6) + 1}年${(i % 12) + 1}月${(i % 28) + 1}日 第${1000 + i}号`);
  }
  return lines.join('\n');
}

test('page evidence plus fields of every kind', () => {
  const page = densePage();
  const runs = 20;
  let evidence = 0;
  const t0 = performance.now();
  for (let r = 0; r < runs; r += 1) {
    evidence += ocrPageEvidence(page).length;
    for (const kind of COPY_KINDS) extractCopyFields(page, kind);
  }
  const ms = (performance.now() - t0) / runs;
  console.log(`copy page (${page.split('\n').length} lines, ${page.length} characters): ${ms.toFixed(1)} ms per page (target < 50 ms)`);
  expect(evidence).toBeGreaterThan(0);
});
