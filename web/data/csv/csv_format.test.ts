import { describe, expect, it } from 'vitest';
import {
  COMPANY_CSV_HEADERS,
  CsvRefusal,
  QUALIFICATION_CSV_HEADERS,
  WORKER_CSV_HEADERS,
  csvCell,
  csvHeaderKey,
  csvText,
  decodeCsvCandidates,
  mapCsvHeaders,
  parseCsvRows,
  parseCsvText,
  tooWideError,
  unguardCell,
} from './csv_format';
import { parseYesNo, readCcusIdCell, readCsvDate } from './csv_values';

function refusalOf(fn: () => unknown): string {
  try {
    fn();
  } catch (e) {
    if (e instanceof CsvRefusal) return e.message;
    throw e;
  }
  throw new Error('not refused');
}

describe('csvCell and csvText', () => {
  it.each([
    ['plain', 'plain'],
    [null, ''],
    ['=SUM(A1)', "'=SUM(A1)"],
    ['+1', "'+1"],
    ['-1', "'-1"],
    ['@x', "'@x"],
    ['\tx', "'\tx"],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['=a,b', `"'=a,b"`],
  ])('%j → %j', (value, expected) => {
    expect(csvCell(value)).toBe(expected);
  });

  it('joins lines by CR LF without a final break', () => {
    expect(
      csvText(
        ['a', 'b'],
        [
          ['1', '2'],
          ['3', null],
        ],
      ),
    ).toBe('a,b\r\n1,2\r\n3,');
  });

  it('unguards only before a guarded first character', () => {
    expect(unguardCell("'=SUM(A1)")).toBe('=SUM(A1)');
    expect(unguardCell("'quoted")).toBe("'quoted");
  });
});

describe('csvHeaderKey', () => {
  it.each([
    ['会社名（必須）', '会社名'],
    ['ＴＥＬ', 'tel'],
    [' 生年月日 (西暦) ', '生年月日'],
    ['雇用保険（あり／なし）', '雇用保険(あり/なし)'],
  ])('%j → %j', (header, key) => {
    expect(csvHeaderKey(header)).toBe(key);
  });
});

describe('parseCsvRows', () => {
  it('handles quotes, doubled quotes, CR LF, LF, lone CR and a last row without break', () => {
    expect(parseCsvRows('\uFEFFa, b ,"c,d"\r\n"x""y","multi\nline",z\rq\nlast')).toEqual([['a', 'b', 'c,d'], ['x"y', 'multi\nline', 'z\rq'], ['last']]);
  });

  it('refuses an unclosed quote, naming the record where it opened', () => {
    expect(refusalOf(() => parseCsvRows('h1,h2\r\n"a\nb",c\r\nd,"open\r\nrest,of,file'))).toBe(
      '行3: 「"」で始まった値が閉じられていません。取り込んでいません。',
    );
  });
});

describe('decodeCsvCandidates', () => {
  const text = '姓,名\r\n見本,太郎';
  const sjis = Uint8Array.from([0x90, 0xa9, 0x2c, 0x96, 0xbc]); // 姓,名 in Shift_JIS
  it.each([
    ['UTF-8 with BOM', Uint8Array.from([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(text)]), text],
    ['UTF-8 without BOM', new TextEncoder().encode(text), text],
    ['UTF-16LE', Uint8Array.from([0xff, 0xfe, ...[...text].flatMap((c) => [c.charCodeAt(0) & 0xff, c.charCodeAt(0) >> 8])]), text],
    ['UTF-16BE', Uint8Array.from([0xfe, 0xff, ...[...text].flatMap((c) => [c.charCodeAt(0) >> 8, c.charCodeAt(0) & 0xff])]), text],
    ['Shift_JIS', sjis, '姓,名'],
  ])('%s', (_name, bytes, expected) => {
    expect(decodeCsvCandidates(bytes)[0]).toBe(expected);
  });

  it('falls back to lenient Shift_JIS for bytes no strict decoder reads; the parse then refuses it as garbled', () => {
    const garbage = Uint8Array.from([0x82, 0xff, 0xfd, 0x80, 0xa0, 0xff]);
    const candidates = decodeCsvCandidates(garbage);
    expect(candidates).toHaveLength(1);
    expect(refusalOf(() => parseCsvText(candidates[0], 'companies'))).toMatch(/^文字化けしているため取り込んでいません/);
  });
});

describe('mapCsvHeaders', () => {
  it('reads reordered, full-width and annotated headers without notices', () => {
    const m = mapCsvHeaders(['代表者（必須）', 'ＦＡＸ', '会社名'], 'companies');
    expect(m.notices).toEqual([]);
    expect(m.columns.map((c) => c?.targets)).toEqual([[1], [5], [0]]);
  });

  it('notes aliases, splits and ignored columns', () => {
    const m = mapCsvHeaders(['氏名', 'フリガナ', '所属会社名', '誕生日', '備考', '', ''], 'workers');
    expect(m.notices).toEqual([
      '「氏名」を「姓・名」として読みました（姓と名を空白で分けます）',
      '「フリガナ」を「姓（カナ）・名（カナ）」として読みました（姓と名を空白で分けます）',
      '「所属会社名」を「所属会社」として読みました',
      '「誕生日」を「生年月日」として読みました',
      '無視する列: 5列目「備考」',
    ]);
    expect(m.columns).toHaveLength(5);
  });

  it('reads 姓 as 作業員姓 in a qualification file', () => {
    expect(mapCsvHeaders(['姓', '名', '資格名'], 'qualifications').columns.map((c) => c?.targets)).toEqual([[0], [1], [2]]);
  });

  it.each([
    [
      'a duplicate column',
      ['会社名', '代表者', '会社名称'],
      'companies',
      '1行目の見出しが重複しています（「会社名称」）。同じ項目を二重に読めないため取り込んでいません。',
    ],
    [
      'a worker file for companies',
      [...WORKER_CSV_HEADERS],
      'companies',
      'これは作業員の CSV です。1行目の見出しが会社の CSV と違うため、取り込んでいません。見つからない必須列: 「会社名・代表者」。CSV形式ガイドを確認してください。',
    ],
    [
      'a company file for qualifications',
      [...COMPANY_CSV_HEADERS],
      'qualifications',
      'これは会社の CSV です。1行目の見出しが資格の CSV と違うため、取り込んでいません。見つからない必須列: 「作業員姓・作業員名・資格名」。CSV形式ガイドを確認してください。',
    ],
    [
      'a file of no kind',
      ['a', 'b'],
      'workers',
      '1行目の見出しが作業員の CSV と違うため、取り込んでいません。見つからない必須列: 「姓・名・姓（カナ）・名（カナ）・所属会社・生年月日」。CSV形式ガイドを確認してください。',
    ],
  ] as const)('refuses %s', (_name, headers, kind, message) => {
    expect(refusalOf(() => mapCsvHeaders(headers, kind))).toBe(message);
  });
});

describe('parseCsvText', () => {
  it('splits names at any blank, full-width included, and counts lines as records', () => {
    const parsed = parseCsvText('氏名,フリガナ,所属会社,生年月日\r\n"見本\u3000太郎",ミホン タロウ,A社,1980-01-01\r\n"x\ny",,,\r\n', 'workers');
    expect(parsed.rows[0].cells.slice(0, 6)).toEqual(['見本', '太郎', 'ミホン', 'タロウ', 'A社', '1980-01-01']);
    expect(parsed.rows.map((r) => r.line)).toEqual([2, 3]);
  });

  it('refuses an unsplittable name with its line', () => {
    expect(refusalOf(() => parseCsvText('氏名,フリガナ,所属会社,生年月日\n見本太郎,ミホン タロウ,A社,', 'workers'))).toBe(
      '行2: 氏名・カナは姓と名を空白で分けてください。取り込んでいません。',
    );
  });

  it('measures a too-wide row up to its last non-empty field', () => {
    const parsed = parseCsvText('会社名,代表者\nA,B,,\nC,D,E,', 'companies');
    expect(tooWideError(parsed.rows[0])).toBeNull();
    expect(tooWideError(parsed.rows[1])).toBe(
      '行3: 列が多すぎるため取り込んでいません（見出しは2列、この行は3列）。値の中に「,」があるときは、その値を「"」で囲んでください',
    );
  });

  it('leaves cells after the end of a short record undefined', () => {
    const parsed = parseCsvText(`${QUALIFICATION_CSV_HEADERS.join(',')}\n見本,太郎`, 'qualifications');
    expect(parsed.rows[0].cells.slice(0, 3)).toEqual(['見本', '太郎', undefined]);
  });
});

describe('values', () => {
  it.each([
    ['R8.4.1', true, '2026-04-01', null],
    ['', false, '', null],
    ['そのうち', true, 'そのうち', '行5: 許可期限「そのうち」を日付として読めません（そのまま取り込みました。ホームに「日付を確認」と出ます）'],
    ['そのうち', false, '', '行5: 許可期限「そのうち」を日付として読めないため空欄で取り込みました'],
  ])('readCsvDate(%j, keep %s)', (value, keep, stored, note) => {
    expect(readCsvDate(value, 5, '許可期限', keep)).toEqual({ value: stored, note });
  });

  it.each([
    ['1234-5678-9012-34', '12345678901234', null],
    ['１２３４５６７８９０１２３４', '12345678901234', null],
    ['1.23457E+13', '', '行2: ID「1.23457E+13」は Excel で保存したときに崩れた形（指数表記）のため取り込んでいません。画面で 14 桁の番号を入れ直してください'],
    ['1e13', '', expect.stringContaining('指数表記') as unknown as string],
    ['1234567890123', '1234567890123', '行2: ID「1234567890123」が 14 桁ではありません（そのまま取り込みました。番号を確かめてください）'],
  ])('readCcusIdCell(%j)', (value, stored, note) => {
    expect(readCcusIdCell(value, 2, 'ID')).toEqual({ value: stored, note });
  });

  it('parseYesNo reads every listed word', () => {
    for (const w of ['なし', '無', '無し', '未加入', '非加入', '加入なし', '×', '✕', 'いいえ', 'no', 'NO', 'false', '0', '０'])
      expect(parseYesNo(w)).toBe(false);
    for (const w of ['あり', '有', '有り', '加入', '加入済', '加入済み', '済', '○', '〇', '◯', 'はい', 'Yes', 'true', '1', ' 有 '])
      expect(parseYesNo(w)).toBe(true);
    expect(parseYesNo('  ')).toBeNull();
    expect(parseYesNo('たぶん')).toBe('unreadable');
  });
});
