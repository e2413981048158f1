import { describe, expect, it } from 'vitest';
import { HEALTH_INSURANCE_MASK_NOTICE } from './required_docs';
import { documentIssues } from './return_checks';
import { returnResultMessage } from './return_message';

const REQUEST = {
  request_id: 'REQ-1',
  due_date: '2026-05-20',
  project: { name: '見本ビル新築工事' },
  target: { company_name: '見本工業' },
  requester: { company_name: '元請建設', person: '担当 花子', phone: '03-1111-2222', email: 'a@example.invalid', submit_to: '' },
};

describe('returnResultMessage', () => {
  it('complete, with notices', () => {
    const text = returnResultMessage(REQUEST, { complete: true, issues: [], notices: ['見本 太郎：健康診断…'], paperPending: [] });
    expect(text).toBe(
      [
        '見本工業 御中',
        '',
        '工事「見本ビル新築工事」の安全書類を確認しました。依頼した内容はすべてそろっています。',
        'ご提出ありがとうございました。',
        '',
        '■ ご確認ください',
        '　・見本 太郎：健康診断…',
        '',
        '担当：元請建設 担当 花子（03-1111-2222　a@example.invalid）',
        '（依頼番号 REQ-1）',
      ].join('\n'),
    );
  });

  it('incomplete: return files, issues grouped by title in first-seen order with kind and evidence, plain pending list', () => {
    const text = returnResultMessage(
      { ...REQUEST, due_date: '', requester: { company_name: '元請建設', person: '', phone: '', email: '', submit_to: '現場事務所' } },
      {
        complete: false,
        issues: [
          { docTitle: '施工体制台帳', target: '見本工業', item: '代表者の氏名' },
          { docTitle: '作業員名簿', target: '見本 太郎', item: '職種', kind: 'missing' },
          { docTitle: '施工体制台帳', target: '見本工業', item: '主任技術者が他の様式と一致しません', kind: 'conflict', evidence: '台帳.xlsx B4' },
        ],
        notices: [],
        paperPending: [{ title: '見本工業：下請契約書', condition: '契約後', itemKey: 'x' }],
        items: [],
        returnFiles: ['返送_見本工業.xlsx'],
      },
    );
    expect(text).toBe(
      [
        '見本工業 御中',
        '',
        '工事「見本ビル新築工事」の安全書類を確認しました。次の未提出・未入力・確認事項があります。',
        '未入力は追記し、要確認・要照合は根拠資料と見比べてください。要是正は示された根拠を確認のうえ修正してください。',
        '',
        '黄色のセルを記入して返送してください。橙色のセルは書類どうしの食い違いをご確認ください。',
        '添付：返送_見本工業.xlsx',
        '',
        '■ 施工体制台帳',
        '　・見本工業：代表者の氏名',
        '　・見本工業：要照合／主任技術者が他の様式と一致しません（根拠：台帳.xlsx B4）',
        '',
        '■ 作業員名簿',
        '　・見本 太郎：未提出・未入力／職種',
        '',
        '■ 書類・写しでご提出いただくもの（1件）',
        '　・見本工業：下請契約書（契約後）',
        '',
        '提出先：現場事務所',
        '担当：元請建設',
        '（依頼番号 REQ-1）',
      ].join('\n'),
    );
  });

  it('pending papers one to one with the open items: grouped by document, with the mask notice', () => {
    const docs = ['chief_engineer_proof', 'subcontract_contract'].map((key) => ({ key, requested: true, title: key, condition: '' }));
    const check = documentIssues(
      { docs, target: { company_name: '見本工業' } },
      { company: { company_name: '見本工業', license_number: '許可1' }, assignment: { chief_engineer: '見本 次郎', chief_engineer_qual: '1級' } },
      [],
      '2026-05-01',
    );
    const text = returnResultMessage(REQUEST, check);
    const block = text.split('\n■ 書類・写しでご提出いただくもの（2件）\n')[1].split('\n\n')[0];
    expect(block).toBe(
      [
        '［chief_engineer_proof］',
        '　・見本 次郎：主任技術者の資格を証する書面と、雇用を確認できる書面の写し',
        '［subcontract_contract］',
        '　・見本工業：下請契約書（請書又は契約書）',
        `※${HEALTH_INSURANCE_MASK_NOTICE}`,
      ].join('\n'),
    );
    expect(text.endsWith('提出期限：2026-05-20\n提出先：元請建設\n担当：元請建設 担当 花子（03-1111-2222　a@example.invalid）\n（依頼番号 REQ-1）')).toBe(true);
  });

  it('no requester person: no 担当 line; broken input never prints undefined', () => {
    const text = returnResultMessage(
      { request_id: 'R', requester: { company_name: '', person: null, phone: 5 } },
      {
        complete: false,
        issues: [null, { docTitle: 1, target: null, item: undefined }] as never,
        notices: [null, 3] as never,
        paperPending: 'x' as never,
      },
    );
    expect(text).not.toContain('undefined');
    expect(text).not.toContain('担当：');
    expect(text).toContain('（依頼番号 R）');
    expect(returnResultMessage(null as never, null as never)).not.toContain('undefined');
  });
});
