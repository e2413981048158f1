// Rows of one site-record kind typed on the submission page, for the package
// only: nothing here reaches the database.
import { memo, useCallback, useLayoutEffect, useRef, useState } from 'react';
import { Download, LoaderCircle, Plus, Trash2 } from 'lucide-react';
import { describeError } from '../../core/errors';
import { SITE_RECORD_KINDS, type SiteRecordKind } from '../../data/site_record_kinds';
import { emptySiteRow, type TextRow } from '../../exchange/submission_page';
import { MasterFieldsProvider, SelectField, TextField } from '../master/MasterForm';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import { ui } from '../../core/terminology';

export interface SiteRowsEditorProps {
  kind: SiteRecordKind;
  rows: readonly TextRow[];
  onChange: (rows: TextRow[]) => void;
  /** The project's records of the company (or of no company); the editor drops the company. */
  onLoadOwn: () => Promise<readonly Record<string, unknown>[]>;
  canLoadOwn: boolean;
  /** Copies the request's document asks to be handed over with the rows. */
  copies?: string;
}

const NO_MESSAGES = {};

const SiteRow = memo(function SiteRow({
  kind,
  index,
  row,
  onEdit,
  onRemove,
}: {
  kind: SiteRecordKind;
  index: number;
  row: TextRow;
  onEdit: (index: number, key: string, value: string) => void;
  onRemove: (index: number) => void;
}) {
  const def = SITE_RECORD_KINDS[kind];
  const set = useCallback((name: string, value: string | number) => onEdit(index, name, String(value)), [index, onEdit]);
  return (
    <li className="rounded-md border border-gray-200 bg-gray-50 p-3" data-site-row={kind}>
      <MasterFieldsProvider value={{ idPrefix: `site-${kind}-${index}`, values: row, set, messages: NO_MESSAGES }}>
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3">
          {def.fields.map((f) =>
            f.kind === 'select' ? (
              <SelectField key={f.key} name={f.key} label={f.label} options={[['', `${f.label}（選ぶ）`], ...(f.options ?? []).map((o) => [o, o] as const)]} />
            ) : f.kind === 'date' ? (
              <TextField key={f.key} name={f.key} label={f.label} kind="date" />
            ) : (
              <TextField key={f.key} name={f.key} label={f.label} placeholder={f.placeholder ? `${f.label}（${f.placeholder}）` : f.label} />
            ),
          )}
        </div>
      </MasterFieldsProvider>
      <div className="mt-2 flex justify-end">
        <button type="button" {...action('secondary', 'px-3 py-1')} onClick={() => onRemove(index)}>
          <Trash2 className="h-4 w-4" aria-hidden />
          この行を外す
        </button>
      </div>
    </li>
  );
});

export function SiteRowsEditor({ kind, rows, onChange, onLoadOwn, canLoadOwn, copies }: SiteRowsEditorProps) {
  const { toast } = useToast();
  const def = SITE_RECORD_KINDS[kind];
  const T = def.title;
  const [loading, setLoading] = useState(false);
  const keys = def.fields.map((f) => f.key);

  // The row callbacks read the rows through a ref, so typing in one row does
  // not redraw every other row.
  const rowsRef = useRef(rows);
  useLayoutEffect(() => {
    rowsRef.current = rows;
  }, [rows]);
  const edit = useCallback(
    (index: number, key: string, value: string) => onChange(rowsRef.current.map((r, i) => (i === index ? { ...r, [key]: value } : r))),
    [onChange],
  );
  const remove = useCallback((index: number) => onChange(rowsRef.current.filter((_, i) => i !== index)), [onChange]);

  const load = async () => {
    setLoading(true);
    try {
      const loaded = await onLoadOwn();
      if (loaded.length === 0) {
        toast(ui`選んだ工事に、この会社の${T}は登録されていません`, 'warning');
        return;
      }
      onChange(loaded.map((r) => Object.fromEntries(keys.map((k) => [k, r[k] === null || r[k] === undefined ? '' : String(r[k])]))));
    } catch (e) {
      toast(ui`${T}の読込に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      setLoading(false);
    }
  };

  return (
    <div className="space-y-2 rounded-md border border-gray-200 p-3" data-site-rows={kind}>
      <div className="flex flex-wrap items-center gap-2">
        <h4 className="mr-auto text-sm font-bold text-gray-900">
          {T}（{rows.length}件）
        </h4>
        <button type="button" {...action('secondary', 'px-3 py-1')} disabled={!canLoadOwn || loading} onClick={() => void load()}>
          {loading ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Download className="h-4 w-4" aria-hidden />}
          工事に登録した{T}を読み込む
        </button>
        <button type="button" {...action('secondary', 'px-3 py-1')} onClick={() => onChange([...rowsRef.current, emptySiteRow(kind)])}>
          <Plus className="h-4 w-4" aria-hidden />
          {T}を追加
        </button>
      </div>
      {copies && <p className="text-xs text-gray-700">あわせて {copies} を元請へお渡しください（ファイルの添付・紙のどちらでも）。</p>}
      {rows.length > 0 && (
        <ol className="space-y-2">
          {rows.map((row, i) => (
            <SiteRow key={i} kind={kind} index={i} row={row} onEdit={edit} onRemove={remove} />
          ))}
        </ol>
      )}
    </div>
  );
}
