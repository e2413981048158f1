import { describe, expect, it } from 'vitest';
import { feedbackReportText, type FeedbackData } from './feedback_report';

const BASE: FeedbackData = { today: '2026-04-01', version: '1.2.3', standardName: '標準', companies: 3, workers: 5, projects: 1, documents: [] };

describe('feedbackReportText', () => {
  it('a database without documents says so in both lists', () => {
    const lines = feedbackReportText(BASE).split('\n');
    expect(lines.slice(0, 4)).toEqual(['='.repeat(46), ' Calverond フィードバックレポート', ' 作成日: 2026-04-01 / アプリ: v1.2.3', '='.repeat(46)]);
    expect(lines).toContain('  （出力履歴はまだありません）');
    expect(lines).toContain('  （メモ・差戻しの記録はありません）');
    expect(lines).toContain('  会社　　: 3 件');
    expect(lines).toContain('  提出済み: 0 件 / うち受理: 0 件 / 差戻し: 0 件');
    expect(lines.slice(-3)).toEqual(['-'.repeat(46), 'ご協力ありがとうございます。', '']);
  });

  it('counts per type in order of first appearance, statuses and memo lines', () => {
    const text = feedbackReportText({
      ...BASE,
      documents: [
        { document_type: 'worker_roster', status: 'accepted', result_note: '', generated_at: '2026-01-02 10:00:00' },
        { document_type: 'no_such_type_with_a_very_long_name', status: 'rejected', result_note: '', generated_at: '2026-01-03 10:00:00' },
        { document_type: 'worker_roster', status: 'submitted', result_note: '押印漏れ', generated_at: '2026-01-04 10:00:00' },
      ],
    });
    const lines = text.split('\n');
    const start = lines.indexOf('■ 書類の出力件数（累計）') + 1;
    const countLines = lines.slice(start, lines.indexOf('', start));
    expect(countLines).toHaveLength(2);
    // a title shorter than 16 characters is padded with ideographic spaces to 16
    expect(countLines[0]).toMatch(/^ {2}\S+\u3000*: 2 件$/);
    expect([...countLines[0].slice(2, countLines[0].indexOf(': '))]).toHaveLength(16);
    expect(countLines[1]).toBe('  no_such_type_with_a_very_long_name: 1 件');
    expect(lines).toContain('  提出済み: 3 件 / うち受理: 1 件 / 差戻し: 1 件');
    expect(lines.filter((l) => l.startsWith('  - ['))).toEqual([
      '  - [差戻し] no_such_type_with_a_very_long_name (2026-01-03): （メモなし）',
      expect.stringMatching(/^ {2}- \[提出済み\] .+ \(2026-01-04\): 押印漏れ$/),
    ]);
  });
});
