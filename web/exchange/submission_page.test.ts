import { describe, expect, it } from 'vitest';
import { fullRequest } from './testing/request_fixture';
import type { PackageMergeResult } from './package_merge';
import type { SubmissionRequest } from './request_types';
import {
  draftIsEmpty,
  emptyAnswers,
  emptyAssignment,
  emptyDraft,
  emptySiteRows,
  fillFromRequest,
  fixLocation,
  latestOnly,
  mergeResultLines,
  packageCreatedDate,
  packageRoleOf,
  plannedWorksAfter,
  previewSentence,
  requestedDocsByLevel,
  restoreDraft,
  submissionPackageInput,
  submitToText,
  toggleWork,
  type SubmissionInputs,
} from './submission_page';

function onlyAsking(keys: string[], overrides: Partial<SubmissionRequest> = {}): SubmissionRequest {
  const base = fullRequest(overrides);
  return { ...base, docs: base.docs.map((d) => ({ ...d, requested: keys.includes(d.key) })) };
}

function inputs(over: Partial<SubmissionInputs> = {}): SubmissionInputs {
  return {
    companyId: 7,
    scopeProjectId: null,
    projectName: '',
    note: '',
    assignment: emptyAssignment(),
    request: null,
    answers: emptyAnswers(),
    machines: [],
    siteRows: emptySiteRows(),
    ...over,
  };
}

describe('where a gap is corrected', () => {
  it.each([
    ['ledger_company', '会社'],
    ['optional_insurance', '会社（任意保険）'],
    ['work_quals', 'この画面の「3.」（この工事で行う作業）と作業員（資格）'],
    ['health_check', '作業員（健康診断日）'],
    ['machinery', 'この画面の「3.」（持込機械）'],
    ['resub_notice', 'この画面の「3.」（依頼への回答）'],
    ['resub_contract_copy', 'この画面の「3.」（依頼への回答）'],
    ['fire_use', 'この画面の「3.」（火気使用）'],
    ['safety_plan', '—'],
    ['', '—'],
    ['constructor', '—'],
    ['__proto__', '—'],
  ])('%s → %s', (key, place) => {
    expect(fixLocation(key)).toBe(place);
  });
});

describe('the works choice', () => {
  it.each([
    { name: '"none" after two works leaves only "none"', start: 'scaffold,arc_welding', code: 'none', checked: true, want: 'none' },
    { name: 'a work after "none" removes "none"', start: 'none', code: 'arc_welding', checked: true, want: 'arc_welding' },
    { name: 'clearing the last work leaves nothing', start: 'arc_welding', code: 'arc_welding', checked: false, want: '' },
    { name: 'clearing "none" leaves nothing', start: 'none', code: 'none', checked: false, want: '' },
  ])('$name', ({ start, code, checked, want }) => {
    expect(plannedWorksAfter(start, code, checked)).toBe(want);
  });

  it('keeps the catalogue order whatever the order of ticking', () => {
    const a = plannedWorksAfter(plannedWorksAfter('', 'arc_welding', true), 'scaffold', true);
    const b = plannedWorksAfter(plannedWorksAfter('', 'scaffold', true), 'arc_welding', true);
    expect(a).toBe(b);
    expect(a.split(',')).toHaveLength(2);
  });

  it('ticking the same work twice keeps it once', () => {
    expect(toggleWork(['arc_welding'], 'arc_welding', true)).toEqual(['arc_welding']);
  });
});

describe('the stored position', () => {
  it.each([
    ['prime', 'prime'],
    ['sub', 'sub'],
    ['PRIME', 'sub'],
    [' prime', 'sub'],
    [1, 'sub'],
    [null, 'sub'],
    [{ role: 'prime' }, 'sub'],
  ])('%j opens the %s side', (stored, side) => {
    expect(packageRoleOf(stored)).toBe(side);
  });
});

describe('saved inputs', () => {
  it('takes only version 1', () => {
    expect(restoreDraft({ ...emptyDraft(), v: 2, projectName: 'x' })).toBeNull();
    expect(restoreDraft({ ...emptyDraft(), v: '1', projectName: 'x' })).toBeNull();
    expect(restoreDraft('{"v":1}')).toBeNull();
    expect(restoreDraft(null)).toBeNull();
  });

  it('round-trips a full draft through JSON', () => {
    const d = {
      ...emptyDraft(),
      companyId: 3,
      scopeProjectId: 9,
      projectName: '現場',
      request: onlyAsking(['machinery']),
      answers: { ...emptyAnswers(), machinery_planned: 'あり' },
      machines: [{ ...Object.fromEntries(Object.keys(emptyAssignment()).map((k) => [k, ''])), machine_name: 'バックホウ' }],
      siteRows: { ...emptySiteRows(), vehicles: [{ vehicle_name: 'ライトバン' }] },
    };
    const back = restoreDraft(JSON.parse(JSON.stringify(d)));
    expect(back?.companyId).toBe(3);
    expect(back?.request?.request_id).toBe(d.request.request_id);
    expect(back?.answers.machinery_planned).toBe('あり');
    expect(back?.machines[0]?.machine_name).toBe('バックホウ');
    expect(back?.siteRows.vehicles[0]?.vehicle_name).toBe('ライトバン');
  });

  it('puts damaged parts back to empty instead of passing them on', () => {
    const back = restoreDraft({
      v: 1,
      companyId: 'x',
      scopeProjectId: -4,
      projectName: { a: 1 },
      assignment: [1, 2],
      request: { docs: 'nope' },
      answers: { resub_planned: ['あり'], planned_works: 'none', extra: 'dropped' },
      machines: [null, 'x', { machine_name: 5, evil: '<b>' }],
      siteRows: { vehicles: 'x', fire_permits: [{ work_content: '溶接' }] },
    });
    expect(back).not.toBeNull();
    expect(back!.companyId).toBeNull();
    expect(back!.scopeProjectId).toBeNull();
    expect(back!.projectName).toBe('');
    expect(back!.assignment).toEqual(emptyAssignment());
    expect(back!.request).toBeNull();
    expect(back!.answers).toEqual({ ...emptyAnswers(), planned_works: 'none' });
    expect(back!.machines).toHaveLength(1);
    expect(back!.machines[0].machine_name).toBe('5');
    expect(back!.machines[0]).not.toHaveProperty('evil');
    expect(back!.siteRows.vehicles).toEqual([]);
    expect(back!.siteRows.fire_permits[0].work_content).toBe('溶接');
  });

  it('counts as empty with only the company and scope chosen, not with one answer or a blank machine row', () => {
    expect(draftIsEmpty({ ...emptyDraft(), companyId: 1, scopeProjectId: 2, assignmentOpen: true })).toBe(true);
    expect(draftIsEmpty({ ...emptyDraft(), answers: { ...emptyAnswers(), fire_planned: 'なし' } })).toBe(false);
    expect(draftIsEmpty({ ...emptyDraft(), machines: [{}] })).toBe(false);
    expect(draftIsEmpty({ ...emptyDraft(), assignment: { ...emptyAssignment(), chief_engineer: '  ' } })).toBe(true);
    expect(draftIsEmpty({ ...emptyDraft(), request: onlyAsking([]) })).toBe(false);
  });
});

describe('the package input built from the page', () => {
  const machine = (name: string) => ({ machine_name: name, specification: '0.45m3' });

  it('leaves machines out when the machinery answer is "なし", even with rows entered', () => {
    const request = onlyAsking(['machinery']);
    const input = submissionPackageInput(inputs({ request, answers: { ...emptyAnswers(), machinery_planned: 'なし' }, machines: [machine('バックホウ')] }));
    expect(input.machines).toBeUndefined();
  });

  it('takes the named machines only when asked and answered "あり"', () => {
    const rows = [machine('バックホウ'), machine('  '), machine('')];
    const asked = submissionPackageInput(
      inputs({ request: onlyAsking(['machinery']), answers: { ...emptyAnswers(), machinery_planned: 'あり' }, machines: rows }),
    );
    expect(asked.machines).toEqual([machine('バックホウ')]);
    const notAsked = submissionPackageInput(inputs({ request: onlyAsking([]), answers: { ...emptyAnswers(), machinery_planned: 'あり' }, machines: rows }));
    expect(notAsked.machines).toBeUndefined();
  });

  it('takes the named site rows of asked bring-ins answered "あり"', () => {
    const request = onlyAsking(['vehicles', 'fire_use']);
    const siteRows = {
      vehicles: [{ vehicle_name: 'ライトバン' }, { vehicle_name: '' }],
      chemicals: [{ substance_name: 'シンナー' }],
      fire_permits: [{ work_content: '溶接' }],
    };
    const input = submissionPackageInput(
      inputs({ request, siteRows, answers: { ...emptyAnswers(), vehicles_planned: 'あり', chemicals_planned: 'あり', fire_planned: 'なし' } }),
    );
    expect(input.siteRecords).toEqual({ vehicles: [{ vehicle_name: 'ライトバン' }] });
  });

  it('answers the request with the trimmed note, and carries no response without a request', () => {
    const request = onlyAsking(['resub_notice']);
    const withRequest = submissionPackageInput(
      inputs({ request, note: '  よろしく  ', projectName: ' 現場A ', answers: { ...emptyAnswers(), resub_planned: 'なし' } }),
    );
    expect(withRequest.note).toBe('よろしく');
    expect(withRequest.projectName).toBe('現場A');
    expect(withRequest.response).toEqual({ request_id: request.request_id, answers: { ...emptyAnswers(), resub_planned: 'なし', note: 'よろしく' } });
    expect(submissionPackageInput(inputs({ note: 'x' })).response).toBeUndefined();
  });

  it('carries the scope only when a project is chosen', () => {
    expect(submissionPackageInput(inputs({ scopeProjectId: 4 })).onlyProjectId).toBe(4);
    expect(submissionPackageInput(inputs()).onlyProjectId).toBeUndefined();
  });

  it.each([
    ['3,500,000', 3500000],
    ['３，５００，０００', 3500000],
    ['1,200円', 1200],
    ['', ''],
  ])('reads the contract amount %j as %j', (text, value) => {
    const input = submissionPackageInput(inputs({ assignment: { ...emptyAssignment(), chief_engineer: '見本 太郎', contract_amount: text } }));
    expect(input.assignment?.contract_amount).toBe(value);
  });

  it('refuses an amount that reads as no number instead of dropping it', () => {
    expect(() => submissionPackageInput(inputs({ assignment: { ...emptyAssignment(), contract_amount: '三百万' } }))).toThrow(/請負金額/);
  });

  it('carries no assignment when every field is blank', () => {
    expect(submissionPackageInput(inputs({ assignment: { ...emptyAssignment(), work_content: '   ' } })).assignment).toBeUndefined();
  });
});

describe('the request', () => {
  it('fills only the empty contract fields, and the amount only above 0', () => {
    const request = fullRequest();
    const filled = fillFromRequest({ ...emptyAssignment(), work_content: '型枠工事' }, request);
    expect(filled.work_content).toBe('型枠工事');
    expect(filled.work_start_date).toBe('2026-04-10');
    expect(filled.contract_date).toBe('2026-03-20');
    expect(filled.contract_amount).toBe('1500000');
    const zero = fillFromRequest(emptyAssignment(), fullRequest({ target: { ...request.target, contract_amount: 0 } }));
    expect(zero.contract_amount).toBe('');
  });

  it('sends to submit_to, else to the requester', () => {
    const request = fullRequest();
    expect(submitToText(request)).toBe('元請建設株式会社');
    expect(submitToText({ ...request, requester: { ...request.requester, submit_to: '現場事務所' } })).toBe('現場事務所');
  });

  it('orders the requested documents legal, conditional, prime and leaves out the unrequested', () => {
    const request = fullRequest();
    request.docs[0].requested = false;
    const docs = requestedDocsByLevel(request);
    expect(docs.some((d) => d.key === request.docs[0].key)).toBe(false);
    const levels = docs.map((d) => d.level);
    expect(levels).toEqual([...levels].sort((a, b) => ['legal', 'conditional', 'prime'].indexOf(a) - ['legal', 'conditional', 'prime'].indexOf(b)));
  });
});

describe('texts', () => {
  it('names what the file holds', () => {
    expect(previewSentence({ companyName: '見本工業', workerCount: 3, assignment: true, response: true, machineCount: 2 })).toBe(
      'このファイルに入るもの：見本工業 の会社情報と 作業員 3 名（氏名・生年月日・住所・緊急連絡先・資格を含みます）、この工事での体制、依頼への回答、持込機械 2台。 提出先の元請以外へは渡さないでください。',
    );
    expect(previewSentence({ companyName: 'A', workerCount: 0, assignment: false, response: false, machineCount: null })).toBe(
      'このファイルに入るもの：A の会社情報と 作業員 0 名（氏名・生年月日・住所・緊急連絡先・資格を含みます）。 提出先の元請以外へは渡さないでください。',
    );
  });

  it.each([
    ['2026-05-10T23:30:00.000Z', '2026-05-11'],
    ['2026-05-11T00:30:00.000Z', '2026-05-11'],
    ['2026-05-11T14:59:59Z', '2026-05-11'],
    ['2026-05-11T15:00:00Z', '2026-05-12'],
    ['2026-05-11T08:00:00+09:00', '2026-05-11'],
    ['2026-02-30T23:00:00Z', '2026-02-30'],
    ['2026-05-10T24:00:00Z', '2026-05-10'],
    ['2026-05-10', '2026-05-10'],
    ['not a time', 'not a time'],
  ])('made at %s shows %s (Japan)', (stamp, day) => {
    expect(packageCreatedDate(stamp)).toBe(day);
  });
});

describe('the import result', () => {
  const base: PackageMergeResult = {
    companyId: 1,
    companyName: '見本工業',
    companyCreated: true,
    companyUpdated: false,
    companyFilled: 0,
    workersAdded: 3,
    workersSkipped: 0,
    workersUpdated: 0,
    qualificationsAdded: 2,
    foreignAdded: 0,
    assignedCompany: false,
    assignedWorkers: 0,
    assignmentApplied: 0,
    assignmentKept: 0,
    machinesAdded: 0,
    machinesUpdated: 0,
    siteRecordsAdded: 0,
    siteRecordsUpdated: 0,
    notes: [],
  };

  it('shows only the lines whose condition holds', () => {
    expect(mergeResultLines(base)).toEqual(['会社：新しく登録', '作業員：3 名を追加', '資格 2 件']);
  });

  it('shows every line of a full import', () => {
    expect(
      mergeResultLines({
        ...base,
        companyCreated: false,
        companyUpdated: true,
        companyFilled: 4,
        workersSkipped: 2,
        workersUpdated: 1,
        foreignAdded: 1,
        assignedCompany: true,
        assignedWorkers: 5,
        assignmentApplied: 6,
        machinesAdded: 0,
        machinesUpdated: 2,
        siteRecordsAdded: 1,
        notes: ['退職済みの作業員がいます'],
      }),
    ).toEqual([
      '会社：登録済みの会社に合わせた（情報を更新）（空欄 4 項目を埋めた）',
      '作業員：3 名を追加 ／ 2 名は登録済み（うち 1 名は空欄を埋めた）',
      '資格 2 件 ／ 外国人の情報 1 件',
      '工事に入れた：会社1社・作業員 5 名',
      'この工事での体制：6 項目を反映',
      '持込機械：0 台を追加 ／ 2 台の空欄を埋めた',
      '車両・有機溶剤等・火気：1 件を追加',
      '※ 退職済みの作業員がいます',
    ]);
  });
});

describe('answers out of order', () => {
  it('takes only the answer to the latest call', () => {
    const t = latestOnly();
    const first = t.next();
    const second = t.next();
    expect(t.isLatest(first)).toBe(false);
    expect(t.isLatest(second)).toBe(true);
  });
});
