// A reminder to a subcontractor that asks only for what is still missing:
// prepared from a fresh check, saved as PDF or copied as text, and recorded
// once the clerk has sent it (recording sends nothing).
import { useCallback, useEffect, useRef, useState } from 'react';
import { Copy, FileDown, LoaderCircle } from 'lucide-react';
import { describeError } from '../../core/errors';
import { todayIso } from '../../data/dates';
import { getReminders } from '../../data/db_requests';
import type { RequestReminderRecord, SubmissionRequestRecord } from '../../data/records';
import { prepareReminder, recordReminder, saveReminderPdf, type PreparedReminder } from '../../received/request_item_states';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { HintText } from '../ui/HintText';
import { SelectBox } from '../ui/SelectBox';
import { useToast } from '../ui/Toast';
import { DateText } from './DateText';
import {
  checkNewDueDate,
  checkSentOn,
  COPIED_TEXT,
  COPY_FAILED,
  DEFAULT_METHOD,
  defaultNewDueDate,
  historyRows,
  NOTHING_MISSING,
  PREPARE_HINT,
  PREPARE_LABEL,
  preparedHeading,
  REBUILT_WARNING,
  recordedMessage,
  REMINDER_METHODS,
  REMINDER_TITLE,
  reminderHeader,
  requestStamp,
} from './reminder_view';
import { ui, wording } from '../../core/terminology';

export interface ReminderDialogProps {
  projectId: number;
  /** The stored request row. */
  row: SubmissionRequestRecord;
  onChanged: () => void | Promise<void>;
}

interface Prepared {
  reminder: PreparedReminder;
  /** The new due date it was built with ("" keeps the request's). */
  dueDate: string;
}

const FIELD = 'rounded-md border border-gray-300 px-2 py-1 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200';

export function ReminderDialog({ projectId, row, onChanged }: ReminderDialogProps) {
  const { toast } = useToast();
  const [reminders, setReminders] = useState<RequestReminderRecord[]>([]);
  const [method, setMethod] = useState<string>(DEFAULT_METHOD);
  const [sentOn, setSentOn] = useState(() => todayIso());
  const [newDue, setNewDue] = useState(() => defaultNewDueDate(todayIso(), row.due_date));
  const [prepared, setPrepared] = useState<Prepared | null>(null);
  const [running, setRunning] = useState(false);
  const [dueError, setDueError] = useState('');
  const [rebuilding, setRebuilding] = useState(false);
  const runningRef = useRef(false);
  const prepareSeq = useRef(0);
  const stamp = requestStamp(row);
  const stampRef = useRef(stamp);
  stampRef.current = stamp;

  const loadReminders = useCallback(async () => {
    try {
      setReminders(await getReminders(row.request_id));
    } catch (e) {
      console.error('催促の記録を読めません:', e);
      setReminders([]);
    }
  }, [row.request_id]);

  useEffect(() => {
    void loadReminders();
  }, [loadReminders]);

  // A changed check, due date or status makes the prepared reminder stale; a preparation under way is dropped too.
  useEffect(() => {
    prepareSeq.current += 1;
    setPrepared(null);
  }, [stamp]);

  /** Builds the reminder with the given due date; a result overtaken by a newer preparation or a changed request is dropped. */
  const build = async (dueDate: string): Promise<boolean> => {
    const mine = ++prepareSeq.current;
    const startStamp = stampRef.current;
    try {
      const reminder = await prepareReminder(projectId, row, dueDate);
      if (mine !== prepareSeq.current || startStamp !== stampRef.current) return false;
      setPrepared({ reminder, dueDate });
      return true;
    } catch (e) {
      if (mine === prepareSeq.current) toast(ui`催促の準備ができませんでした: ${describeError(e)}`, 'error');
      return false;
    }
  };

  // A press that arrives while leaving the due-date field rebuilds the reminder is not lost silently: it gets the rebuild warning.
  const rebuildingRef = useRef(false);
  const pressedDuringRebuild = useRef(false);

  const runOne = async (work: () => Promise<void>, pressed = false) => {
    if (runningRef.current) {
      if (pressed && rebuildingRef.current) pressedDuringRebuild.current = true;
      return;
    }
    runningRef.current = true;
    setRunning(true);
    try {
      await work();
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  };

  const today = () => todayIso();

  const prepare = () =>
    runOne(async () => {
      const due = checkNewDueDate(newDue, today());
      if (!due.ok) {
        toast(wording(due.error), 'error');
        return;
      }
      setNewDue(due.date);
      await build(due.date);
    });

  /** Before an action: a due date changed since the reminder was built rebuilds it and stops the action. */
  const dueStillMatches = async (current: Prepared): Promise<boolean> => {
    const due = checkNewDueDate(newDue, today());
    if (!due.ok) {
      toast(wording(due.error), 'error');
      return false;
    }
    if (due.date === current.dueDate) return true;
    if (await build(due.date)) toast(wording(REBUILT_WARNING), 'warning');
    return false;
  };

  const leaveNewDue = (text: string) => {
    setNewDue(text);
    if (!prepared || text === prepared.dueDate) return;
    const due = checkNewDueDate(text, today());
    // Refused here under the field; each action refuses it again with its toast.
    if (!due.ok) {
      setDueError(due.error);
      return;
    }
    // An action under way checks the date itself.
    if (runningRef.current) return;
    // The buttons stay enabled while this rebuild runs: disabling them under a pointer that is
    // pressing one (leaving the field is the press's first half) would swallow the press unseen.
    runningRef.current = true;
    rebuildingRef.current = true;
    pressedDuringRebuild.current = false;
    setRebuilding(true);
    void build(due.date)
      .then((built) => {
        if (built && pressedDuringRebuild.current) toast(wording(REBUILT_WARNING), 'warning');
      })
      .finally(() => {
        runningRef.current = false;
        rebuildingRef.current = false;
        setRebuilding(false);
      });
  };

  const savePdf = () =>
    runOne(async () => {
      if (!prepared || !(await dueStillMatches(prepared))) return;
      try {
        const path = await saveReminderPdf(prepared.reminder, today());
        if (path) toast(ui`再提出のお願い（PDF）を保存しました: ${path}`, 'success');
      } catch (e) {
        toast(ui`PDF を保存できませんでした: ${describeError(e)}`, 'error');
      }
    }, true);

  const copy = () =>
    runOne(async () => {
      if (!prepared || !(await dueStillMatches(prepared))) return;
      try {
        if (!navigator.clipboard) throw new Error('no clipboard');
        await navigator.clipboard.writeText(prepared.reminder.message);
        toast(wording(COPIED_TEXT), 'success');
      } catch (e) {
        console.warn('連絡文のコピーに失敗:', e);
        toast(wording(COPY_FAILED), 'error');
      }
    }, true);

  const record = () =>
    runOne(async () => {
      if (!prepared || !(await dueStillMatches(prepared))) return;
      const sent = checkSentOn(sentOn, today());
      if (!sent.ok) {
        toast(wording(sent.error), 'error');
        return;
      }
      const { reminder, dueDate } = prepared;
      try {
        await recordReminder(row, { sentOn: sent.date, method, newDueDate: dueDate, count: reminder.count, message: reminder.message });
      } catch (e) {
        toast(ui`記録できませんでした: ${describeError(e)}`, 'error');
        return;
      }
      toast(recordedMessage(reminder.reminderNo, sent.date, dueDate), 'success');
      prepareSeq.current += 1;
      setPrepared(null);
      // The next reminder starts from the defaults again.
      setMethod(DEFAULT_METHOD);
      setSentOn(today());
      setNewDue(defaultNewDueDate(today(), dueDate || row.due_date));
      await loadReminders();
      await onChanged();
    }, true);

  const discard = () => {
    prepareSeq.current += 1;
    setPrepared(null);
  };

  const history = historyRows(reminders);
  const idBase = `reminder-${row.request_id}`;
  const none = prepared !== null && prepared.reminder.count === 0;

  return (
    <section className="space-y-3 rounded-lg border border-gray-200 bg-white p-4" aria-labelledby={`${idBase}-title`} data-reminder={row.request_id}>
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <h4 id={`${idBase}-title`} className="text-sm font-bold text-gray-900">
          {REMINDER_TITLE}
        </h4>
        <span className="text-sm text-gray-700" data-reminder-header>
          {reminderHeader(reminders)}
        </span>
      </div>
      {reminders.length > 0 && (
        <Disclosure label={`催促の記録（${reminders.length}回）`}>
          <table className="w-full border-collapse text-sm" aria-label="催促の記録">
            <thead>
              <tr className="text-left text-xs text-gray-600">
                <th className="px-2 py-1 font-medium">回</th>
                <th className="px-2 py-1 font-medium">日付</th>
                <th className="px-2 py-1 font-medium">方法</th>
                <th className="px-2 py-1 font-medium">不足</th>
                <th className="px-2 py-1 font-medium">新しい期限</th>
              </tr>
            </thead>
            <tbody>
              {history.map((h) => (
                <tr key={h.no} className="border-t border-blue-100">
                  <td className="px-2 py-1">{h.no}</td>
                  <td className="px-2 py-1">{h.sentOn}</td>
                  <td className="px-2 py-1">{h.method}</td>
                  <td className="px-2 py-1">{h.missing}</td>
                  <td className="px-2 py-1">{h.newDue}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </Disclosure>
      )}

      {prepared === null ? (
        <div className="space-y-2">
          <div className="flex flex-wrap items-end gap-3">
            <div>
              <label htmlFor={`${idBase}-due0`} className="mb-1 block text-xs font-medium text-gray-700">
                新しい提出期限（空欄なら変えない）
              </label>
              <DateText id={`${idBase}-due0`} value={newDue} disabled={running} onChange={setNewDue} />
            </div>
            <button type="button" {...action('primary')} disabled={running} onClick={() => void prepare()}>
              {running && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
              {PREPARE_LABEL}
            </button>
          </div>
          <HintText>{PREPARE_HINT}</HintText>
        </div>
      ) : (
        <div className="space-y-3" data-prepared-reminder>
          <p className="text-sm font-bold text-gray-900" data-prepared-heading>
            {preparedHeading(prepared.reminder.reminderNo, prepared.reminder.count)}
          </p>
          <div className="flex flex-wrap items-end gap-4">
            <div>
              <label htmlFor={`${idBase}-method`} className="mb-1 block text-xs font-medium text-gray-700">
                送る方法
              </label>
              <SelectBox id={`${idBase}-method`} className={`${FIELD} w-32`} value={method} disabled={running} onChange={(e) => setMethod(e.target.value)}>
                {REMINDER_METHODS.map((m) => (
                  <option key={m} value={m}>
                    {m}
                  </option>
                ))}
              </SelectBox>
            </div>
            <div>
              <label htmlFor={`${idBase}-sent`} className="mb-1 block text-xs font-medium text-gray-700">
                催促した日
              </label>
              <DateText id={`${idBase}-sent`} value={sentOn} disabled={running} onChange={setSentOn} />
            </div>
            <div>
              <label htmlFor={`${idBase}-due`} className="mb-1 block text-xs font-medium text-gray-700">
                新しい提出期限（空欄なら変えない）
              </label>
              <DateText
                id={`${idBase}-due`}
                value={newDue}
                disabled={running}
                invalid={dueError !== ''}
                describedBy={dueError ? `${idBase}-due-msg` : undefined}
                onChange={(t) => {
                  setNewDue(t);
                  setDueError('');
                }}
                onCommit={leaveNewDue}
              />
            </div>
          </div>
          {/* Always there, so that a refusal shown on leaving the field never moves the buttons under the pointer. */}
          <p id={`${idBase}-due-msg`} className="-mt-2 min-h-4 text-xs text-red-700">
            {dueError}
          </p>
          {none && <p className="text-sm text-green-800">{NOTHING_MISSING}</p>}
          <label htmlFor={`${idBase}-message`} className="block text-xs font-medium text-gray-700">
            連絡文
          </label>
          <textarea
            id={`${idBase}-message`}
            readOnly
            rows={8}
            className="w-full rounded-md border border-gray-300 bg-gray-50 px-3 py-2 font-[inherit] text-sm text-gray-800"
            value={prepared.reminder.message}
          />
          <div className="flex flex-wrap items-center gap-2">
            <button type="button" {...action('secondary')} disabled={running || none} onClick={() => void savePdf()}>
              <FileDown className="h-4 w-4" aria-hidden />
              再提出のお願い（PDF）を保存
            </button>
            <button type="button" {...action('primary')} disabled={running || none} onClick={() => void record()}>
              催促したことを記録
            </button>
            <button type="button" {...action('secondary')} disabled={running} onClick={() => void copy()}>
              <Copy className="h-4 w-4" aria-hidden />
              連絡文をコピー
            </button>
            <button type="button" {...action('link')} disabled={running} onClick={discard}>
              やめる
            </button>
            {(running || rebuilding) && <LoaderCircle className="h-4 w-4 animate-spin text-gray-500" aria-label="処理中" />}
          </div>
        </div>
      )}
    </section>
  );
}
