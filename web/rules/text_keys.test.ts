import { describe, expect, it } from 'vitest';
import { matchesSearch, searchKey } from './search_key';
import { yuchoToBankAccount } from '../profile/yucho';
import { ProfileError } from '../profile/profile_error';
import { zenginKana } from '../profile/zengin_kana';

describe('searchKey', () => {
  it.each([
    ['ﾔﾏﾀﾞ\u3000たろう', 'ヤマダタロウ'],
    ['ＡＢＣ　建設 ', 'abc建設'],
    ['Ｔｏｋｙｏ\tＤｏｍｅ', 'tokyodome'],
    ['ゔぁ', 'ヴァ'],
    ['', ''],
  ])('%j → %j', (v, key) => expect(searchKey(v)).toBe(key));

  it('matches by contained key, with an empty key matching everything', () => {
    expect(matchesSearch('山田 たろう', searchKey('タロウ'))).toBe(true);
    expect(matchesSearch('山田', searchKey('田中'))).toBe(false);
    expect(matchesSearch(null, '')).toBe(true);
    expect(matchesSearch(null, 'a')).toBe(false);
  });
});

describe('zenginKana', () => {
  it.each<[string, string, string[]]>([
    ['ｶ)ﾐﾎﾝｷｿｺｳｷﾞｮｳ', 'ｶ)ﾐﾎﾝｷｿｺｳｷﾞﾖｳ', []],
    ['ヤマダ　タロウ', 'ﾔﾏﾀﾞ ﾀﾛｳ', []],
    ['やまだ たろう', 'ﾔﾏﾀﾞ ﾀﾛｳ', []],
    ['パーソナル・ヴィラ', 'ﾊﾟ-ｿﾅﾙ.ｳﾞｲﾗ', []],
    ['ｶﾌﾞｼｷｶﾞｲｼｬ ＡＢＣ', 'ｶﾌﾞｼｷｶﾞｲｼﾔ ABC', []],
    ['abc-1/2,「ｶ」', 'ABC-1/2,｢ｶ｣', []],
    ['ｯｬヮヵヶヰヱ', 'ﾂﾔﾜｶｹｲｴ', []],
    ['ｰ‐‑–−', '-----', []],
    ['山田太郎', '山田太郎', ['山', '田', '太', '郎']],
    ['ﾀﾅｶ#ｲﾁﾛｳ#', 'ﾀﾅｶ#ｲﾁﾛｳ#', ['#']],
    ['ｈａｎａ＆ｃｏ', 'HANA＆CO', ['＆']],
  ])('%j → %j', (input, value, invalid) => {
    expect(zenginKana(input)).toEqual({ value, invalid });
  });
});

describe('yuchoToBankAccount', () => {
  it.each([
    ['10180', '12345671', { branchCode: '018', branchName: '〇一八', accountType: 'ordinary', accountNumber: '1234567' }],
    ['1-0180', ' 1234 5671 ', { branchCode: '018', branchName: '〇一八', accountType: 'ordinary', accountNumber: '1234567' }],
    ['12340', '21', { branchCode: '238', branchName: '二三八', accountType: 'ordinary', accountNumber: '0000002' }],
    ['00120', '123', { branchCode: '019', branchName: '〇一九', accountType: 'checking', accountNumber: '0000123' }],
    ['09990', '1234567', { branchCode: '999', branchName: '九九九', accountType: 'checking', accountNumber: '1234567' }],
  ])('%s %s', (symbol, number, expected) => {
    expect(yuchoToBankAccount(symbol, number)).toEqual({ bankName: 'ゆうちょ銀行', bankCode: '9900', ...expected });
  });

  it.each([
    ['20180', '12345671', 'E_YUCHO_KIGOU', 'ゆうちょの記号は 0 または 1 で始まる5桁です。'],
    ['1018', '12345671', 'E_YUCHO_KIGOU', 'ゆうちょの記号は 0 または 1 で始まる5桁です。'],
    ['10180', '1234567a', 'E_YUCHO_BANGOU', 'ゆうちょの番号は数字です。'],
    ['10180', '', 'E_YUCHO_BANGOU', 'ゆうちょの番号は数字です。'],
    ['10180', '12345670', 'E_YUCHO_BANGOU', '通常貯金の番号は末尾が 1 の8桁以内です。'],
    ['10180', '123456781', 'E_YUCHO_BANGOU', '通常貯金の番号は末尾が 1 の8桁以内です。'],
    ['10180', '1', 'E_YUCHO_BANGOU', '通常貯金の番号は末尾が 1 の8桁以内です。'],
    ['00120', '12345678', 'E_YUCHO_BANGOU', '振替口座の番号は7桁以内です。'],
  ])('%s %s → %s', (symbol, number, code, text) => {
    let caught: unknown;
    try {
      yuchoToBankAccount(symbol, number);
    } catch (e) {
      caught = e;
    }
    expect(caught).toBeInstanceOf(ProfileError);
    expect(caught).toMatchObject({ code, message: `${code}: ${text}`, name: 'ProfileError' });
  });
});
