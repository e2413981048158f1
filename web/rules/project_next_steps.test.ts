import { describe, expect, it } from 'vitest';
import { projectNextSteps, type NextStepInput } from './project_next_steps';

const base: NextStepInput = { companies: 2, workers: 3, documents: 1, requests: [], status: 'active' };
const texts = (input: Partial<NextStepInput>) => projectNextSteps({ ...base, ...input }).map((s) => s.text);

describe('projectNextSteps', () => {
  it.each<[string, Partial<NextStepInput>, string[]]>([
    ['nothing to do', {}, []],
    ['no companies: only the companies step, never the workers one', { companies: 0, workers: 0 }, ['現場に入る会社がまだありません']],
    ['companies without workers', { workers: 0 }, ['現場に入る作業員がまだいません']],
    ['an incomplete request wins over a sent one', { requests: [{ status: 'sent' }, { status: 'incomplete' }] }, ['提出された書類に不足・確認事項があります']],
    ['a sent request', { requests: [{ status: 'sent', record_kind: 'request' }] }, ['返送を待っている書類があります']],
    ['a sent request of the old kind (no record kind)', { requests: [{ status: 'sent', record_kind: null }] }, ['返送を待っている書類があります']],
    ['receipts that are sent wait for nothing', { requests: [{ status: 'sent', record_kind: 'receipt' }] }, []],
    ['no documents', { documents: 0 }, ['この工事の書類がまだ作成されていません']],
    ['a completed project with nothing else', { status: 'completed' }, ['完成した工事の書類をまとめて保管します']],
    [
      'a completed project with two steps gets the keeping step third',
      { status: 'completed', companies: 0, documents: 0 },
      ['現場に入る会社がまだありません', 'この工事の書類がまだ作成されていません', '完成した工事の書類をまとめて保管します'],
    ],
    [
      'a completed project with three steps gets no keeping step',
      { status: 'completed', companies: 0, documents: 0, requests: [{ status: 'incomplete' }] },
      ['現場に入る会社がまだありません', '提出された書類に不足・確認事項があります', 'この工事の書類がまだ作成されていません'],
    ],
  ])('%s', (_, input, expected) => {
    expect(texts(input)).toEqual(expected);
  });

  it('gives each step its tab, action and inner section', () => {
    expect(projectNextSteps({ ...base, companies: 0 })[0]).toEqual({
      tab: 'structure',
      text: '現場に入る会社がまだありません',
      action: '会社を入れる',
      inner: 'companies',
    });
    expect(projectNextSteps({ ...base, workers: 0 })[0]).toMatchObject({ tab: 'structure', action: '作業員を入れる', inner: 'workers' });
    expect(projectNextSteps({ ...base, requests: [{ status: 'incomplete' }] })[0]).toEqual({
      tab: 'requests',
      text: '提出された書類に不足・確認事項があります',
      action: '不足を見る',
    });
    expect(projectNextSteps({ ...base, requests: [{ status: 'sent' }] })[0]).toMatchObject({ tab: 'requests', action: '提出状況を見る' });
    expect(projectNextSteps({ ...base, documents: 0 })[0]).toMatchObject({ tab: 'documents', action: '書類を作る' });
    expect(projectNextSteps({ ...base, status: 'completed' })[0]).toMatchObject({ tab: 'keeping', action: '保管を確認' });
  });
});
