// A request that asks for every document, for tests of the intake sheet.
import { REQUIRED_DOC_KEYS } from '../../rules/required_docs';
import type { RequestDoc, SubmissionRequest } from '../request_types';

export function fullRequest(overrides: Partial<SubmissionRequest> = {}): SubmissionRequest {
  const docs: RequestDoc[] = REQUIRED_DOC_KEYS.map((key, i) => ({
    key,
    title: `書類${i + 1}`,
    level: i % 3 === 0 ? 'legal' : i % 3 === 1 ? 'conditional' : 'prime',
    collect: i % 2 === 0 ? 'sheet' : 'paper',
    requested: true,
    locked: false,
    condition: i % 4 === 0 ? '' : '該当する場合',
    what: '記入するもの',
    why: '理由',
    basis: '根拠となる条文',
    ...(key === 'worker_qual_copies' ? { copies: '資格証の写し' } : {}),
  }));
  return {
    kind: 'Calverond-SubmissionRequest',
    version: '1.0.0',
    request_id: 'REQ-20260401-ABC123',
    created_at: '2026-04-01',
    due_date: '2026-04-20',
    project: {
      name: '見本ビル新築工事',
      client_name: '見本不動産',
      site_address: '東京都千代田区1-1',
      start_date: '2026-04-01',
      end_date: '2027-03-31',
      public_works: false,
      building_ichishiki: null,
    },
    prime: { company_name: '元請建設株式会社', license_number: '国土交通大臣許可（特-1）第1号' },
    requester: { company_name: '元請建設株式会社', person: '担当 花子', phone: '03-1111-2222', email: 'a@example.invalid', submit_to: '' },
    target: {
      company_name: '株式会社 見本工業',
      role: '1次',
      parent_company_name: '',
      contract_amount: 1500000,
      contract_date: '2026-03-20',
      work_content: '鉄筋工事',
      work_start_date: '2026-04-10',
      work_end_date: '2026-09-30',
    },
    ledger: { status: 'yes', reason: '' },
    exclusive_required: 'unknown',
    docs,
    electronic_consent: { obtained: true, date: '2026-03-01' },
    note: '期限までにお願いします',
    custom_docs: [{ id: 1, title: '新規入場者アンケート', what: '', target: 'worker', template_name: 'アンケート.xlsx' }],
    foreign_bases: [],
    ...overrides,
  };
}
