import { describe, expect, it } from 'vitest';
import { bankAccountChanges, historyEntryFor, maskBankAccount, profileDiff } from './profile_diff';

const base = () => ({
  format: 'obrivan-company-profile',
  formatVersion: 1,
  revision: 1,
  updatedAt: '2025-04-01T09:00:00+09:00',
  updatedBy: 'Calverond 1.15.8',
  defaultProfileId: 'p1',
  profiles: [
    {
      id: 'p1',
      basic: { name: '山田建設', phone: '03-1234-5678' },
      bankAccounts: [{ id: 'b1', bankName: 'A銀行', accountNumber: '1234567', isDefault: true }],
      staff: [
        { id: 's1', name: '山田' },
        { id: 's2', name: '田中' },
      ],
      offices: [{ name: '本社' }, { name: '支店' }],
    },
  ],
});

describe('profileDiff', () => {
  it('ignores the header members', () => {
    const after = { ...base(), revision: 9, updatedAt: '2026-01-01T00:00:00+09:00', updatedBy: 'Pellumo 2.0' };
    expect(profileDiff(base(), after)).toEqual([]);
  });

  it('matches list members by id, so reordering them changes nothing', () => {
    const after = base();
    after.profiles[0].staff.reverse();
    expect(profileDiff(base(), after)).toEqual([]);
  });

  it('reports a reordered list without ids as one change of the list', () => {
    const after = base();
    after.profiles[0].offices.reverse();
    expect(profileDiff(base(), after)).toEqual([{ path: 'profiles[p1].offices', op: 'changed' }]);
  });

  it('reports added, removed and changed members in key order with id paths', () => {
    const after = base() as ReturnType<typeof base> & { note?: string };
    const p = after.profiles[0] as Record<string, unknown> & ReturnType<typeof base>['profiles'][0];
    p.basic = { name: '山田建設株式会社' } as typeof p.basic;
    p.staff = [
      { id: 's2', name: '田中' },
      { id: 's3', name: '佐藤' },
    ];
    after.note = 'x';
    expect(profileDiff(base(), after)).toEqual([
      { path: 'note', op: 'added' },
      { path: 'profiles[p1].basic.name', op: 'changed' },
      { path: 'profiles[p1].basic.phone', op: 'removed' },
      { path: 'profiles[p1].staff[s1]', op: 'removed' },
      { path: 'profiles[p1].staff[s3]', op: 'added' },
    ]);
  });

  it('compares lists with repeated ids as whole values', () => {
    const a = {
      list: [
        { id: 'x', v: 1 },
        { id: 'x', v: 2 },
      ],
    };
    const b = {
      list: [
        { id: 'x', v: 2 },
        { id: 'x', v: 1 },
      ],
    };
    expect(profileDiff(a, b)).toEqual([{ path: 'list', op: 'changed' }]);
  });
});

describe('bank accounts in the history', () => {
  it.each<[unknown, unknown]>([
    ['1234567', '4567'],
    ['1234', ''],
    ['12', ''],
    [1234567, null],
  ])('masks account number %j as %j', (number, last4) => {
    expect(maskBankAccount({ id: 'b1', accountNumber: number, isDefault: 'yes' })).toEqual({
      id: 'b1',
      bankName: null,
      bankCode: null,
      branchName: null,
      branchCode: null,
      accountType: null,
      accountNumberLast4: last4,
      holderKana: null,
      isDefault: null,
    });
  });

  it('a history entry lists the changes and, when accounts changed, the masked accounts by profile id', () => {
    const after = base();
    after.profiles[0].bankAccounts[0].accountNumber = '7654321';
    const header = { at: '2025-04-02T10:00:00+09:00', by: 'Calverond 1.15.8', revisionFrom: 1, revisionTo: 2 };
    const entry = historyEntryFor(base(), after, header)!;
    expect(Object.keys(entry)).toEqual(['at', 'by', 'revisionFrom', 'revisionTo', 'changes', 'bankAccounts']);
    expect(entry.changes).toEqual([{ path: 'profiles[p1].bankAccounts[b1].accountNumber', op: 'changed' }]);
    expect(entry.bankAccounts).toHaveLength(1);
    expect(entry.bankAccounts![0].profileId).toBe('p1');
    expect(entry.bankAccounts![0].before[0].accountNumberLast4).toBe('4567');
    expect(entry.bankAccounts![0].after[0].accountNumberLast4).toBe('4321');
    expect(JSON.stringify(entry)).not.toContain('7654321');
  });

  it('no change gives no entry; a change elsewhere gives no account list', () => {
    expect(historyEntryFor(base(), base(), { at: 'x' })).toBeNull();
    const after = base();
    after.profiles[0].basic.phone = '03-0000-0000';
    expect(historyEntryFor(base(), after, { at: 'x' })).toEqual({ at: 'x', changes: [{ path: 'profiles[p1].basic.phone', op: 'changed' }] });
  });

  it('keys profiles by position when ids are not unique', () => {
    const before = { profiles: [{ bankAccounts: [{ id: 'b1', accountNumber: '1111111' }] }] };
    const after = { profiles: [{ bankAccounts: [] }] };
    const changes = profileDiff(before, after);
    expect(changes).toEqual([{ path: 'profiles', op: 'changed' }]);
    const accounts = bankAccountChanges(before, after, changes);
    expect(accounts).toHaveLength(1);
    expect(accounts[0]).toMatchObject({ profileId: '#0', after: [] });
    expect(accounts[0].before[0].accountNumberLast4).toBe('1111');
  });
});
