import { expect, test } from 'vitest';
import { copyPageLabels } from './handoff_copy_labels';

test('page labels count within an item, by id', () => {
  const labels = copyPageLabels([
    { id: 7, item_id: 'a' },
    { id: 3, item_id: 'a' },
    { id: 9, item_id: 'b' },
    { id: 5, item_id: 'a' },
  ]);
  expect(labels.get(3)).toBe('1枚目／全3枚');
  expect(labels.get(5)).toBe('2枚目／全3枚');
  expect(labels.get(7)).toBe('3枚目／全3枚');
  expect(labels.get(9)).toBe('1枚');
});
