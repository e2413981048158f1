import { describe, expect, it } from 'vitest';
import { formatAgreedAt, isScrolledToEnd, parseTermsMarkdown, splitBold, termsVersionLabel } from './terms_markdown';

describe('parseTermsMarkdown', () => {
  it('reads each kind of line', () => {
    const text = [
      '# Calverond 利用規約',
      '',
      '## 第1条（目的）',
      '### 小見出し',
      '#### 四つでも小見出し',
      '##### 五つは段落',
      '#見出しではない',
      '   ',
      '---',
      ' ----- ',
      '> 引用です',
      '>詰めた引用',
      '1. 最初の項目',
      '  1. 入れ子の番号',
      '- 箇条',
      '  * 入れ子の箇条',
      '12.間がない',
      '  `code`を含む 段落  ',
      '```',
    ].join('\r\n');
    expect(parseTermsMarkdown(text)).toEqual([
      { kind: 'h1', text: 'Calverond 利用規約' },
      { kind: 'h2', text: '第1条（目的）' },
      { kind: 'h3', text: '小見出し' },
      { kind: 'h3', text: '四つでも小見出し' },
      { kind: 'p', text: '##### 五つは段落' },
      { kind: 'p', text: '#見出しではない' },
      { kind: 'hr', text: '' },
      { kind: 'hr', text: '' },
      { kind: 'quote', text: '引用です' },
      { kind: 'quote', text: '詰めた引用' },
      { kind: 'li', text: '最初の項目', marker: '1.', nested: false },
      { kind: 'li', text: '入れ子の番号', marker: '1.', nested: true },
      { kind: 'li', text: '箇条', marker: '・', nested: false },
      { kind: 'li', text: '入れ子の箇条', marker: '・', nested: true },
      { kind: 'p', text: '12.間がない' },
      { kind: 'p', text: '  codeを含む 段落  ' },
    ]);
  });

  it('splits at LF with or without CR', () => {
    expect(parseTermsMarkdown('a\nb\r\nc')).toEqual([
      { kind: 'p', text: 'a' },
      { kind: 'p', text: 'b' },
      { kind: 'p', text: 'c' },
    ]);
  });
});

describe('consent helpers', () => {
  it.each([
    [
      '**a** b',
      [
        { text: 'a', bold: true },
        { text: ' b', bold: false },
      ],
    ],
    [
      '前**太字**後',
      [
        { text: '前', bold: false },
        { text: '太字', bold: true },
        { text: '後', bold: false },
      ],
    ],
    [
      '前**残り全部',
      [
        { text: '前', bold: false },
        { text: '残り全部', bold: true },
      ],
    ],
    ['****', []],
  ])('splitBold(%j)', (line, runs) => expect(splitBold(line)).toEqual(runs));

  it.each([
    [0, 500, 400, true],
    [0, 500, 504, true],
    [0, 500, 505, false],
    [496, 500, 1000, true],
    [495, 500, 1000, false],
    [600, 500, 1000, true],
  ])('isScrolledToEnd(%i, %i, %i) = %s', (top, visible, total, end) => expect(isScrolledToEnd(top, visible, total)).toBe(end));

  it('labels the terms version with the first 12 digest digits', () => {
    expect(termsVersionLabel('0123456789abcdef'.repeat(4))).toBe('0123456789ab');
    expect(termsVersionLabel('0123456789ABCDEF'.repeat(4))).toBe('0123456789ab');
  });

  it.each([
    ['2025-04-01T09:05:00+09:00', '2025年4月1日 09:05'],
    ['2025-12-31T23:59:59+00:00', '2025年12月31日 23:59'],
    ['', ''],
    [null, ''],
    ['昨日', '昨日'],
  ])('formatAgreedAt(%j) = %j', (stamp, shown) => expect(formatAgreedAt(stamp)).toBe(shown));
});
