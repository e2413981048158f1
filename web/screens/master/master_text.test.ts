import { describe, expect, it } from 'vitest';
import { withStoredValue } from './MasterForm';
import { foldFieldText, oneLine } from './master_text';

describe('master form texts', () => {
  it.each([
    ['０３ー１２３４ー５６７８', '03-1234-5678'],
    ['１２３－４５６７', '123-4567'],
    [' 03−1234−5678 ', '03-1234-5678'],
    ['abc', 'abc'],
  ])('folds %s', (input, out) => expect(foldFieldText(input)).toBe(out));

  it('pasted tabs and line breaks become one blank each run', () => {
    expect(oneLine('山田\t太郎\r\n様')).toBe('山田 太郎 様');
  });

  it.each([
    ['社会保険', '社会保険（取込値）'],
    ['', '未設定'],
  ])('a stored value %s outside the list stays as an extra choice', (value, text) => {
    const options = [['協会けんぽ', '協会けんぽ']] as const;
    expect(withStoredValue(options, value)).toEqual([...options, [value, text]]);
    expect(withStoredValue(options, '協会けんぽ')).toBe(options);
  });
});
