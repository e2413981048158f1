import { describe, expect, it } from 'vitest';
import { healthCheckDocKey } from './requestItems';

describe('healthCheckDocKey', () => {
  it.each([
    ['health_check requested', [{ key: 'worker_roster', requested: true }, { key: 'health_check', requested: true }], 'health_check'],
    ['health_check not requested', [{ key: 'worker_roster', requested: true }, { key: 'health_check', requested: false }], null],
    ['older list, roster requested', [{ key: 'worker_roster', requested: true }], 'worker_roster'],
    ['older list, roster not requested', [{ key: 'worker_roster', requested: false }], null],
    ['no list', null, null],
  ])('%s', (_name, docs, expected) => {
    expect(healthCheckDocKey(docs)).toBe(expected);
  });
});
