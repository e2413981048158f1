// The machines the subcontractor brings onto the site, typed for the package.
import { memo, useCallback, useLayoutEffect, useRef, useState } from 'react';
import { Download, LoaderCircle, Plus, Trash2 } from 'lucide-react';
import { describeError } from '../../core/errors';
import { MACHINE_KINDS } from '../../data/machine_kinds';
import { PACKAGE_MACHINE_FIELDS } from '../../exchange/package_fields';
import { emptyMachine, type TextRow } from '../../exchange/submission_page';
import { MasterFieldsProvider, TextField } from '../master/MasterForm';
import type { TextKind } from '../ui/form_save';
import { action } from '../ui/buttons';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import { ui } from '../../core/terminology';

const MACHINE_INPUTS: readonly { key: (typeof PACKAGE_MACHINE_FIELDS)[number]; label: string; placeholder?: string; kind?: TextKind }[] = [
  { key: 'machine_name', label: '機械の名称' },
  { key: 'specification', label: '規格・性能' },
  { key: 'manufacturer', label: '製造者' },
  { key: 'inspection_date', label: '点検日', kind: 'date' },
  { key: 'operator', label: '運転者' },
  { key: 'qualification_name', label: '運転者の資格' },
  { key: 'use_period', label: '使用期間' },
  { key: 'machine_kind', label: '種別', placeholder: '種別（例: 車両系建設機械）' },
  { key: 'self_inspection_date', label: '年次の自主検査日', kind: 'date' },
  { key: 'certificate_expiry', label: 'クレーン検査証の有効期限', kind: 'date' },
  { key: 'insurance_company', label: '任意保険の会社' },
  { key: 'insurance_expiry', label: '任意保険の満了日', kind: 'date' },
];

const KIND_LIST_ID = 'submission-machine-kinds';
const NO_MESSAGES = {};

const MachineRow = memo(function MachineRow({
  index,
  row,
  onEdit,
  onRemove,
}: {
  index: number;
  row: TextRow;
  onEdit: (index: number, key: string, value: string) => void;
  onRemove: (index: number) => void;
}) {
  const set = useCallback((name: string, value: string | number) => onEdit(index, name, String(value)), [index, onEdit]);
  return (
    <li className="rounded-md border border-gray-200 bg-gray-50 p-3" data-machine-row={index}>
      <MasterFieldsProvider value={{ idPrefix: `machine-${index}`, values: row, set, messages: NO_MESSAGES }}>
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-4">
          {MACHINE_INPUTS.map((f) => (
            <TextField
              key={f.key}
              name={f.key}
              label={f.label}
              kind={f.kind ?? 'text'}
              placeholder={f.kind === 'date' ? undefined : (f.placeholder ?? f.label)}
              list={f.key === 'machine_kind' ? KIND_LIST_ID : undefined}
            />
          ))}
        </div>
      </MasterFieldsProvider>
      <div className="mt-2 flex justify-end">
        <button type="button" {...action('secondary', 'px-3 py-1')} onClick={() => onRemove(index)}>
          <Trash2 className="h-4 w-4" aria-hidden />
          この機械を外す
        </button>
      </div>
    </li>
  );
});

export function MachineRowsEditor({
  rows,
  onChange,
  onLoadOwn,
  canLoadOwn,
}: {
  rows: readonly TextRow[];
  onChange: (rows: TextRow[]) => void;
  onLoadOwn: () => Promise<readonly Record<string, unknown>[]>;
  canLoadOwn: boolean;
}) {
  const { toast } = useToast();
  const [loading, setLoading] = useState(false);
  // Read through a ref so that typing in one row leaves the others untouched.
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
        toast(ui`選んだ工事に、この会社の持込機械は登録されていません`, 'warning');
        return;
      }
      onChange(loaded.map((r) => Object.fromEntries(PACKAGE_MACHINE_FIELDS.map((k) => [k, r[k] === null || r[k] === undefined ? '' : String(r[k])]))));
    } catch (e) {
      toast(ui`持込機械の読込に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      setLoading(false);
    }
  };

  return (
    <div className="space-y-2 rounded-md border border-gray-200 p-3" data-machines>
      <div className="flex flex-wrap items-center gap-2">
        <h4 className="mr-auto text-sm font-bold text-gray-900">持ち込む機械（{rows.length}台）</h4>
        <button type="button" {...action('secondary', 'px-3 py-1')} disabled={!canLoadOwn || loading} onClick={() => void load()}>
          {loading ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Download className="h-4 w-4" aria-hidden />}
          工事に登録した機械を読み込む
        </button>
        <button type="button" {...action('secondary', 'px-3 py-1')} onClick={() => onChange([...rowsRef.current, emptyMachine()])}>
          <Plus className="h-4 w-4" aria-hidden />
          機械を追加
        </button>
      </div>
      {!canLoadOwn && <HintText>「2.」の「含める作業員」で工事を選ぶと、その工事に登録した機械を読み込めます。</HintText>}
      <datalist id={KIND_LIST_ID}>
        {MACHINE_KINDS.map((k) => (
          <option key={k} value={k} />
        ))}
      </datalist>
      {rows.length > 0 && (
        <ol className="space-y-2">
          {rows.map((row, i) => (
            <MachineRow key={i} index={i} row={row} onEdit={edit} onRemove={remove} />
          ))}
        </ol>
      )}
    </div>
  );
}
