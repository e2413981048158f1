import { describe, expect, it } from 'vitest';
import { describeError, ERROR_ADVICE, errorToText, UNKNOWN_ERROR_TEXT } from './errors';
import { ui } from './terminology';

const advice = (i: number) => ERROR_ADVICE[i][1];
const withDetail = (i: number, text: string) => `${advice(i)}（詳細: ${text}）`;

describe('describeError advice', () => {
  it.each([
    ['書き込めません（The process cannot access the file because it is being used by another process. (os error 32)）', 0],
    ['sharing violation', 0],
    ['書き込めません (os error 112)', 1],
    ['No space left on device', 1],
    ['アクセスが拒否されました。 (os error 5)', 2],
    ['EACCES: permission denied, open', 2],
    ['EPERM', 2],
    ['指定されたファイルが見つかりません。 (os error 2)', 3],
    ['(os error 3)', 3],
    ['ENOENT: no such file or directory', 3],
    ['forbidden path: /etc/passwd', 4],
    ['path not allowed on the configured scope', 4],
    ['database is locked', 5],
    ['SQLITE_BUSY', 5],
    ['FOREIGN KEY constraint failed', 6],
    ['UNIQUE constraint failed: companies.id', 7],
    ['Unexpected end of JSON input', 8],
    ['Unexpected token < in JSON at position 0', 8],
    ['"abc" is not valid JSON', 8],
    ['JSON.parse: unexpected character', 8],
  ])('%s → advice %i', (text, index) => {
    expect(describeError(text)).toBe(withDetail(index, text));
  });

  it('an Error whose message ends with os error 32 gives the first advice and the whole message', () => {
    const message = 'ファイルを書き込めません（別のプロセスが使用中です。 (os error 32)）';
    expect(describeError(new Error(message))).toBe(withDetail(0, message));
  });

  it.each(['(os error 52)', '(os error 50)'])('%s is not access denied', (text) => {
    expect(describeError(text)).toBe(text);
  });

  it('os error 32 is not a missing file', () => {
    expect(describeError('(os error 32)')).toBe(withDetail(0, '(os error 32)'));
    expect(describeError('(os error 32)')).not.toContain(advice(3));
  });
});

describe('describeError raw text', () => {
  it.each<[string, unknown, string]>([
    ['code before disk full', 'E_IO: disk full', withDetail(1, 'disk full')],
    ['Error: prefix', 'Error: 保存できません', '保存できません'],
    ['TypeError: prefix', 'TypeError: x is undefined', 'x is undefined'],
    ['profile code', 'E_REVISION_CONFLICT: ほかの製品で自社情報が変更されました。', 'ほかの製品で自社情報が変更されました。'],
    ['surrounding blanks', '  読めません \n', '読めません'],
    ['message member', { message: 7 }, '7'],
    ['number', 42, '42'],
    ['empty text', '', UNKNOWN_ERROR_TEXT],
    ['blank text', ' \t　 ', UNKNOWN_ERROR_TEXT],
    ['lower-case prefix is kept', 'error: x', 'error: x'],
  ])('%s', (_name, value, expected) => {
    expect(describeError(value)).toBe(expected);
  });

  it('an error object with empty message and empty class name is unknown', () => {
    const e = new Error('');
    e.name = '';
    expect(describeError(e)).toBe(UNKNOWN_ERROR_TEXT);
  });

  it('an error object with empty message shows its class name', () => {
    expect(describeError(new RangeError(''))).toBe('RangeError');
  });

  it('the text of an error is shown as it is: a path or a name in it is never rewritten', () => {
    const e = new Error(ui`E_IO: 工事管理「${'第2工事管理棟'}」を書類生成できません (os error 5)`);
    expect(describeError(e)).toBe(withDetail(2, '工事「第2工事管理棟」を書類できません (os error 5)'));
    expect(describeError(new Error('C:\\生成物\\工事管理.pdf: os error 2'))).toBe(withDetail(3, 'C:\\生成物\\工事管理.pdf: os error 2'));
  });
});

describe('errorToText', () => {
  it.each<[unknown, string]>([
    [new TypeError('bad'), 'TypeError: bad'],
    ['plain', 'plain'],
    [null, 'null'],
    [3, '3'],
  ])('%s', (v, expected) => {
    expect(errorToText(v)).toBe(expected);
  });
});
