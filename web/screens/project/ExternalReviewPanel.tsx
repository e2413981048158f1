// The review of other primes' forms and copies returned for one request:
// read copy values corrected, conflicting values decided on evidence, blank
// forms switched to missing, and marked workbooks to send back. Shown in a
// company's card of the requests tab once the request has a stored check.
import { useCallback, useEffect, useId, useState } from 'react';
import { FileSpreadsheet, LoaderCircle, RefreshCw } from 'lucide-react';
import { describeError } from '../../core/errors';
import { useBusyLabel } from '../../core/exclusive';
import { applyTerminology, ui, type UiText, wording } from '../../core/terminology';
import type { ValueReview } from '../../exchange/external_types';
import { reviewKeyOf } from '../../exchange/value_reviews';
import type { CopyFieldSet } from '../../received/copy_fields';
import { sanitizeCopyFields } from '../../received/copy_fields';
import {
  buildReturnWorkbooks,
  loadExternalReview,
  runReviewAction,
  saveCopyCorrection,
  saveValueReview,
  setMissingOverride,
  type ExternalReviewData,
} from '../../received/external_review';
import {
  builtMessage,
  canReview,
  copyHeading,
  DOCUMENT_STATE_LABELS,
  EXTERNAL_REVIEW_TEXT as T,
  findingLines,
  reviewDetail,
  reviewGroupsView,
  writtenValueLine,
  type CheckFinding,
} from '../../received/external_review_texts';
import { CopyKindChooser } from '../received/CopyKindChooser';
import { INPUT, LABEL } from '../received/field_styles';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';

export interface ExternalReviewPanelProps {
  projectId: number;
  /** The request row's `request_id` text. */
  requestId: string;
  /** The company whose card shows the panel. */
  companyId: number;
  /** Called after every action, whatever its outcome, so the page reads its data again. */
  onChanged: () => void;
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

function failureText(error: unknown): UiText {
  const described = describeError(error);
  return described.trim() === '' ? wording(T.failed) : described;
}

interface CopyRow {
  fileId: string;
  filename: string;
  companyName: string;
  copyFields: CopyFieldSet | null;
}

function CopyEditor({
  copy,
  candidates,
  disabled,
  onSave,
}: {
  copy: CopyRow;
  candidates: readonly CopyFieldSet[];
  disabled: boolean;
  onSave: (fields: CopyFieldSet) => void;
}) {
  const [value, setValue] = useState<CopyFieldSet | null>(copy.copyFields);
  const id = useId();
  return (
    <Disclosure label={copyHeading(copy.companyName, copy.filename)}>
      <div className="space-y-2">
        <CopyKindChooser id={`${id}-copy`} value={value} candidates={candidates} disabled={disabled} onChange={setValue} />
        <button type="button" {...action('secondary')} disabled={disabled || value === null} onClick={() => value && onSave(value)}>
          <RefreshCw className="h-4 w-4" aria-hidden />
          {T.saveCopy}
        </button>
      </div>
    </Disclosure>
  );
}

function ReviewForm({ finding, disabled, onRecord }: { finding: CheckFinding; disabled: boolean; onRecord: (review: ValueReview) => void }) {
  const id = useId();
  const [values, setValues] = useState({ expected: '', reference: '', period: '', checkedBy: '' });
  const field = (name: keyof typeof values, label: string) => (
    <div>
      <label htmlFor={`${id}-${name}`} className={LABEL}>
        {label}
      </label>
      <input
        id={`${id}-${name}`}
        className={INPUT}
        value={values[name]}
        disabled={disabled}
        onChange={(e) => setValues((v) => ({ ...v, [name]: e.target.value }))}
      />
    </div>
  );
  const record = (decision: ValueReview['decision']) => onRecord({ ...values, decision, key: reviewKeyOf(finding), checkedAt: '' });
  return (
    <div className="mt-2 space-y-2 rounded-md border border-gray-200 bg-white p-3">
      <p className="text-sm text-gray-800">{applyTerminology(writtenValueLine(finding))}</p>
      <div className="grid gap-2 sm:grid-cols-2">
        {field('expected', T.expected)}
        {field('reference', T.reference)}
        {field('period', T.period)}
        {field('checkedBy', T.checkedBy)}
      </div>
      <div className="flex flex-wrap gap-2">
        <button type="button" {...action('secondary')} disabled={disabled} onClick={() => record('confirmed')}>
          {T.confirm}
        </button>
        <button type="button" {...action('secondary')} disabled={disabled} onClick={() => record('correction')}>
          {T.correct}
        </button>
      </div>
      <HintText>{T.reviewFormHint}</HintText>
    </div>
  );
}

export function ExternalReviewPanel({ projectId, requestId, companyId, onChanged }: ExternalReviewPanelProps) {
  const { toast } = useToast();
  const busyLabel = useBusyLabel();
  const [data, setData] = useState<ExternalReviewData | null>(null);
  const [loadError, setLoadError] = useState<unknown>(null);
  const [running, setRunning] = useState(false);
  const [reload, setReload] = useState(0);

  useEffect(() => {
    let live = true;
    loadExternalReview(projectId, requestId).then(
      (loaded) => {
        if (!live) return;
        setData(loaded);
        setLoadError(null);
      },
      (e: unknown) => {
        if (live) setLoadError(e);
      },
    );
    return () => {
      live = false;
    };
  }, [projectId, requestId, reload]);

  const run = useCallback(
    async (withBackup: boolean, act: () => Promise<unknown>, done?: (result: unknown) => void) => {
      setRunning(true);
      try {
        const result = await runReviewAction(withBackup, act);
        done?.(result);
      } catch (e) {
        toast(failureText(e), 'error');
      } finally {
        setRunning(false);
        setReload((n) => n + 1);
        onChanged();
      }
    },
    [onChanged, toast],
  );

  if (loadError !== null)
    return (
      <section className="space-y-2 rounded-lg border border-gray-200 bg-white p-4" aria-label={T.title}>
        <h3 className="font-bold text-gray-900">{T.title}</h3>
        <p role="alert" className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-900">
          {failureText(loadError)}
        </p>
        <button type="button" {...action('secondary')} onClick={() => setReload((n) => n + 1)}>
          <RefreshCw className="h-4 w-4" aria-hidden />
          {T.reload}
        </button>
      </section>
    );
  if (!data?.check) return null;
  const { check } = data;
  const disabled = running || busyLabel !== null;
  const issues = check.issues as unknown as CheckFinding[];
  const copies: CopyRow[] = (check.foreignCopies ?? []).map((c) => ({
    fileId: text(c.fileId),
    filename: text(c.filename),
    companyName: text(c.companyName),
    copyFields: sanitizeCopyFields(c.copyFields),
  }));
  const copyNames = new Map(copies.map((c) => [c.fileId, c.filename]));
  const reviews = reviewGroupsView(issues);
  const others = issues.filter((i) => i.kind !== 'review');

  return (
    <section
      className="space-y-4 rounded-lg border border-gray-200 bg-white p-4"
      aria-label={T.title}
      data-testid="external-review"
      data-company-id={companyId}
    >
      <h3 className="font-bold text-gray-900">{T.title}</h3>
      <HintText>{T.colourHint}</HintText>
      <Disclosure label={T.blankHelpLabel}>{T.blankHelp}</Disclosure>
      <HintText>{T.reviewHint}</HintText>

      {copies.length > 0 && (
        <div className="space-y-2">
          {copies.map((c) => (
            <CopyEditor
              key={c.fileId}
              copy={c}
              candidates={data.candidates.get(c.fileId) ?? []}
              disabled={disabled}
              onSave={(fields) => void run(true, () => saveCopyCorrection(projectId, requestId, c.fileId, fields))}
            />
          ))}
        </div>
      )}

      {reviews && (
        <div className="space-y-2">
          <p className="text-sm font-medium text-gray-900">{reviews.summary}</p>
          {reviews.groups.map((g) => (
            <Disclosure key={g.heading} label={applyTerminology(g.heading)}>
              <ul className="list-disc space-y-1 pl-5">
                {g.findings.map((f, i) => (
                  <li key={i}>{applyTerminology(reviewDetail(f, copyNames))}</li>
                ))}
              </ul>
            </Disclosure>
          ))}
        </div>
      )}

      {check.foreignDocuments.length > 0 && (
        <ul className="space-y-1.5">
          {check.foreignDocuments.map((d) => (
            <li key={`${d.companyId}:${d.form}`} className="flex flex-wrap items-center gap-3 text-sm text-gray-800">
              <span>
                {ui`${d.companyName} ／ ${d.title}`}：{DOCUMENT_STATE_LABELS[d.state] ?? d.state}
              </span>
              {d.state === 'blank' && (
                <button
                  type="button"
                  {...action('secondary', 'px-3 py-1')}
                  disabled={disabled}
                  onClick={() => void run(false, () => setMissingOverride(projectId, requestId, d.companyId, d.form, true))}
                >
                  {T.toMissing}
                </button>
              )}
              {d.state === 'missing' && d.blankReturned && (
                <button
                  type="button"
                  {...action('secondary', 'px-3 py-1')}
                  disabled={disabled}
                  onClick={() => void run(false, () => setMissingOverride(projectId, requestId, d.companyId, d.form, false))}
                >
                  {T.toBlank}
                </button>
              )}
            </li>
          ))}
        </ul>
      )}

      {others.length > 0 && (
        <ul className="space-y-1.5">
          {others.map((f, i) => {
            const strong = f.kind === 'conflict' || f.kind === 'correction';
            const [head, ...rest] = findingLines(f);
            return (
              <li
                key={i}
                data-finding-kind={f.kind ?? 'missing'}
                className={`rounded-md border px-3 py-2 text-sm ${strong ? 'border-orange-300 bg-orange-50' : 'border-yellow-300 bg-yellow-50'}`}
              >
                <p className="font-medium text-gray-900">{applyTerminology(head)}</p>
                {rest.map((line) => (
                  <p key={line} className="text-xs text-gray-600">
                    {applyTerminology(line)}
                  </p>
                ))}
                {canReview(f) && (
                  // Keyed by its finding: when a reviewed finding leaves the list, the next one must not inherit the values typed for it.
                  <ReviewForm
                    key={reviewKeyOf(f)}
                    finding={f}
                    disabled={disabled}
                    onRecord={(review) => void run(true, () => saveValueReview(projectId, requestId, review))}
                  />
                )}
              </li>
            );
          })}
        </ul>
      )}

      <div>
        <button
          type="button"
          {...action('primary')}
          disabled={disabled}
          onClick={() =>
            void run(
              false,
              () => buildReturnWorkbooks(data.project, requestId),
              (paths) => {
                const count = Array.isArray(paths) ? paths.length : 0;
                if (count > 0) toast(builtMessage(count), 'success');
              },
            )
          }
        >
          {running ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <FileSpreadsheet className="h-4 w-4" aria-hidden />}
          {running ? T.running : T.build}
        </button>
      </div>
    </section>
  );
}
