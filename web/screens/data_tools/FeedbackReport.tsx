// The feedback report dialog: built on opening, shown as it will be sent,
// saved as a text file on request.
import { useEffect, useRef, useState } from 'react';
import { LoaderCircle, Save } from 'lucide-react';
import { Modal } from '../ui/Modal';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import { FEEDBACK_REPORT_ADDRESS } from '../app/support_contact';
import { describeError } from '../../core/errors';
import { defaultSavePath } from '../../core/file_names';
import { save } from '../../host/dialog';
import { writeFile } from '../../host/fs';
import { todayIso } from '../../data/dates';
import { buildFeedbackReport } from '../../output/feedback_report';
import { ui } from '../../core/terminology';

export function FeedbackReport({ onClose }: { onClose: () => void }) {
  const { toast } = useToast();
  const [text, setText] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    let live = true;
    buildFeedbackReport().then(
      (report) => {
        if (live) setText(report);
      },
      (e: unknown) => {
        console.error('Failed to build feedback report:', e);
        if (!live) return;
        toast(ui`レポートの作成に失敗しました: ${describeError(e)}`, 'error');
        closeRef.current();
      },
    );
    return () => {
      live = false;
    };
  }, [toast]);

  const close = () => {
    if (!saving) onClose();
  };

  const saveReport = async () => {
    if (text === null || saving) return;
    setSaving(true);
    try {
      const path = await save({
        defaultPath: await defaultSavePath(`Calverond_フィードバック_${todayIso()}.txt`),
        filters: [{ name: 'テキスト', extensions: ['txt'] }],
      });
      if (path === null) return;
      await writeFile(path, new TextEncoder().encode(text));
      toast(ui`フィードバックレポートを保存しました。メール等に添付して送付してください`, 'success');
      onClose();
    } catch (e) {
      console.error('Failed to save feedback report:', e);
      toast(ui`保存に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal open onEscape={close} onBackdrop={close} className="p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="feedback-title"
        className="flex max-h-[90vh] w-full max-w-3xl flex-col rounded-xl bg-white shadow-2xl"
      >
        <h2 id="feedback-title" className="border-b border-gray-200 px-5 py-3 font-bold text-gray-900">
          フィードバックレポート
        </h2>
        <div className="min-h-0 flex-1 space-y-3 overflow-auto px-5 py-3 text-sm">
          <p className="rounded-md border border-green-200 bg-green-50 px-3 py-2 text-green-900">
            このレポートに個人情報（氏名・住所・会社名・工事名など）は含まれていません。
            件数と提出結果（受理/差戻し）・メモのみです。内容は下のプレビューでそのまま確認できます。
          </p>
          <p className="rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-amber-900">
            バックアップJSONは個人情報を含むため送付しないでください。 メモ欄に個人名・現場名を書いた場合はプレビューで確認のうえ修正してください。
          </p>
          <p className="text-gray-700">
            保存したレポートを <span className="font-mono font-medium">{FEEDBACK_REPORT_ADDRESS}</span>{' '}
            までメールでお送りください。テストにご協力いただいている方も、このレポートをそのまま送っていただければ結構です。
          </p>
          <pre
            // A long report scrolls: the focus stop lets it be scrolled by keys too.
            // eslint-disable-next-line jsx-a11y/no-noninteractive-tabindex -- a scrolling region must take the focus to be scrolled by keys
            tabIndex={0}
            aria-label="レポートのプレビュー"
            className="max-h-80 overflow-auto rounded-md border border-gray-200 bg-gray-50 p-3 font-mono text-xs whitespace-pre-wrap focus:ring-2 focus:ring-green-600 focus:outline-none"
            data-testid="feedback-text"
          >
            {text ?? 'レポートを作成中...'}
          </pre>
        </div>
        <div className="flex flex-wrap items-center justify-between gap-3 border-t border-gray-200 px-5 py-3">
          <p className="text-xs text-gray-600">保存したテキストをメール等に添付して送付してください（シート記入は任意）</p>
          <div className="flex gap-2">
            <button type="button" {...action('secondary')} onClick={close} disabled={saving}>
              閉じる
            </button>
            <button type="button" {...action('primary')} onClick={() => void saveReport()} disabled={saving || text === null}>
              {saving ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Save className="h-4 w-4" aria-hidden />}
              この内容で保存（.txt）
            </button>
          </div>
        </div>
      </div>
    </Modal>
  );
}
