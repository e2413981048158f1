import { describe, expect, it } from 'vitest';
import { firstUnsavedMessage, setUnsavedMessage } from './leave_guard';
import { wording } from '../../core/terminology';

describe('unsaved-input registry', () => {
  it('answers the earliest entry, keeps places on update, forgets clean forms', () => {
    const company = {};
    const worker = {};
    expect(firstUnsavedMessage()).toBeNull();
    setUnsavedMessage(company, wording('会社の入力が保存されていません。'));
    setUnsavedMessage(worker, wording('作業員の入力が保存されていません。'));
    setUnsavedMessage(company, wording('会社の入力（続き）が保存されていません。'));
    expect(firstUnsavedMessage()).toBe('会社の入力（続き）が保存されていません。');
    setUnsavedMessage(worker, wording('作業員の入力（変更）が保存されていません。'));
    expect(firstUnsavedMessage()).toBe('会社の入力（続き）が保存されていません。');
    setUnsavedMessage(company, null);
    expect(firstUnsavedMessage()).toBe('作業員の入力（変更）が保存されていません。');
    setUnsavedMessage(worker, null);
    expect(firstUnsavedMessage()).toBeNull();
  });
});
