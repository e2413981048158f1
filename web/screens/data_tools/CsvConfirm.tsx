// The two questions of CSV work: the header notices before an import, and the
// characters Shift_JIS cannot hold before an export. A new question declines
// the open one; a question still open when the page goes away is declined.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { shiftJisIssueLines, type ListData } from '../../output/list_export';

interface Question {
  title: string;
  message: string;
  resolve: (answer: boolean) => void;
}

export interface CsvConfirm {
  confirmHeaders: (notices: string[]) => Promise<boolean>;
  confirmLoss: (list: ListData) => Promise<boolean>;
  dialog: ReactNode;
}

export function useCsvConfirm(): CsvConfirm {
  const [question, setQuestion] = useState<Question | null>(null);
  const open = useRef<Question | null>(null);

  const ask = useCallback((title: string, message: string) => {
    open.current?.resolve(false);
    return new Promise<boolean>((resolve) => {
      const q: Question = { title, message, resolve };
      open.current = q;
      setQuestion(q);
    });
  }, []);

  const answer = (value: boolean) => {
    const q = open.current;
    open.current = null;
    setQuestion(null);
    q?.resolve(value);
  };

  useEffect(
    () => () => {
      open.current?.resolve(false);
      open.current = null;
    },
    [],
  );

  const confirmHeaders = useCallback(
    (notices: string[]) => ask('CSVの見出しの確認', ['次の対応で読み込みます。内容を確認してください。', ...notices].join('\n')),
    [ask],
  );

  const confirmLoss = useCallback(
    async (list: ListData) => {
      const lines = await shiftJisIssueLines(list);
      if (lines.length === 0) return true;
      return await ask(
        'Shift_JISで出せない文字',
        [
          `${lines.length}か所のセルに出せない文字があります（見出しは行1）。これらの文字を「?」に置き換えて出力しますか。UTF-8なら文字を保持できます。`,
          ...lines,
        ].join('\n'),
      );
    },
    [ask],
  );

  const dialog = (
    <ConfirmDialog
      open={question !== null}
      title={question?.title ?? ''}
      message={<div className="max-h-72 overflow-y-auto whitespace-pre-wrap">{question?.message}</div>}
      variant="warning"
      confirmLabel="確認して続ける"
      cancelLabel="やめる"
      onConfirm={() => answer(true)}
      onCancel={() => answer(false)}
    />
  );
  return { confirmHeaders, confirmLoss, dialog };
}
