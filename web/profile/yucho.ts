// Japan Post Bank symbol and number → the branch and account used for transfers.
import { ProfileError } from './profile_error';

export interface YuchoAccount {
  bankName: string;
  bankCode: string;
  branchName: string;
  branchCode: string;
  accountType: 'ordinary' | 'checking';
  accountNumber: string;
}

const YUCHO_MESSAGES = {
  kigou: 'ゆうちょの記号は 0 または 1 で始まる5桁です。',
  bangouDigits: 'ゆうちょの番号は数字です。',
  ordinary: '通常貯金の番号は末尾が 1 の8桁以内です。',
  transfer: '振替口座の番号は7桁以内です。',
} as const;

const KANJI_DIGITS = '〇一二三四五六七八九';

export function yuchoToBankAccount(symbol: string, number: string): YuchoAccount {
  const kigou = String(symbol ?? '').replace(/[\s-]+/g, '');
  const bangou = String(number ?? '').replace(/[\s-]+/g, '');
  if (!/^[01][0-9]{4}$/.test(kigou)) throw new ProfileError('E_YUCHO_KIGOU', YUCHO_MESSAGES.kigou);
  if (!/^[0-9]+$/.test(bangou)) throw new ProfileError('E_YUCHO_BANGOU', YUCHO_MESSAGES.bangouDigits);
  let branchCode: string;
  let accountType: YuchoAccount['accountType'];
  let accountNumber: string;
  if (kigou[0] === '1') {
    if (bangou.length < 2 || bangou.length > 8 || !bangou.endsWith('1')) throw new ProfileError('E_YUCHO_BANGOU', YUCHO_MESSAGES.ordinary);
    branchCode = `${kigou.slice(1, 3)}8`;
    accountType = 'ordinary';
    accountNumber = bangou.slice(0, -1).padStart(7, '0');
  } else {
    if (bangou.length > 7) throw new ProfileError('E_YUCHO_BANGOU', YUCHO_MESSAGES.transfer);
    branchCode = `${kigou.slice(1, 3)}9`;
    accountType = 'checking';
    accountNumber = bangou.padStart(7, '0');
  }
  return {
    bankName: 'ゆうちょ銀行',
    bankCode: '9900',
    branchName: [...branchCode].map((d) => KANJI_DIGITS[Number(d)]).join(''),
    branchCode,
    accountType,
    accountNumber,
  };
}
