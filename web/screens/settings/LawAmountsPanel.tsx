// The law amounts on the data page: which table is in use, the amounts in
// force today, their history, updates from signed files and the user's own
// amounts.
import { useEffect, useId, useState } from 'react';
import { FileUp, Plus, RotateCcw, Trash2 } from 'lucide-react';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { Disclosure } from '../ui/Disclosure';
import { describeError } from '../../core/errors';
import { useToast } from '../ui/Toast';
import { normalizeDate } from '../../data/dates';
import { fieldMarks, useFormSave } from '../ui/form_save';
import { overrideStatus, type LawOverride } from '../../rules/law_amounts';
import {
  addLawOverride,
  currentLawAmounts,
  importLawDataFile,
  lawKeyStatus,
  onLawAmountsChange,
  removeLawOverride,
  revertToBuiltinLaw,
  type LawKeyStatus,
} from '../../rules/law_data';
import { parseManYen } from '../../rules/law_format';
import { LAW_PANEL_TEXT as T, amountRows, historyLines, importedToast, keyLine, overrideLine, staleText, statusLine } from '../../rules/law_panel_text';
import { LAW_AMOUNT_KEYS, LAW_SOURCES, lawKeyDef } from '../../rules/law_table';
import { SelectBox } from '../ui/SelectBox';
import { ui, wording } from '../../core/terminology';

function useLawState() {
  const [, setVersion] = useState(0);
  useEffect(() => onLawAmountsChange(() => setVersion((v) => v + 1)), []);
  return currentLawAmounts();
}

export function LawAmountsPanel() {
  const state = useLawState();
  const { toast } = useToast();
  const [key, setKey] = useState<LawKeyStatus | null>(null);
  const [busy, setBusy] = useState(false);
  const [confirmRevert, setConfirmRevert] = useState(false);
  const [deleting, setDeleting] = useState<LawOverride | null>(null);
  const [formOpen, setFormOpen] = useState(false);

  useEffect(() => {
    let live = true;
    void lawKeyStatus().then((s) => {
      if (live) setKey(s);
    });
    return () => {
      live = false;
    };
  }, []);

  async function importFile() {
    setBusy(true);
    try {
      const table = await importLawDataFile();
      if (table) toast(importedToast(table.serial, table.checked_on), 'success');
    } catch (e) {
      toast(ui`読み込めませんでした: ${describeError(e)}`, 'error');
    } finally {
      setBusy(false);
    }
  }

  async function revert() {
    try {
      await revertToBuiltinLaw();
      toast(wording(T.reverted), 'success');
    } catch (e) {
      toast(ui`戻せませんでした: ${describeError(e)}`, 'error');
    } finally {
      setConfirmRevert(false);
    }
  }

  async function remove(o: LawOverride) {
    try {
      await removeLawOverride(o.id);
      toast(wording(T.deleted), 'success');
    } catch (e) {
      toast(ui`削除できませんでした: ${describeError(e)}`, 'error');
    } finally {
      setDeleting(null);
    }
  }

  const rows = amountRows(state);
  const history = historyLines(state);
  const keyless = key === null || !key.configured;

  return (
    <section className="space-y-4 rounded-lg border border-gray-200 bg-white p-5" aria-labelledby="law-amounts-heading" data-law-panel>
      <div className="space-y-1">
        <h2 id="law-amounts-heading" className="text-lg font-bold text-gray-900">
          {T.heading}
        </h2>
        <p className="text-sm text-gray-600">
          提出依頼で「施工体制台帳が要るか」「専任が要るか」などを決める金額です。法改正で変わったら、当社から届く<strong>更新ファイル</strong>
          を読み込むだけで反映できます（アプリの入れ直しは不要）。 待てないときは、施行日と根拠を添えて<strong>自分で入力</strong>することもできます。
        </p>
      </div>

      <div className="space-y-1 rounded-md border border-gray-200 bg-gray-50 p-3 text-sm text-gray-800" data-law-status>
        <p>
          使っている基準額：<strong>{LAW_SOURCES[state.tableSource]}</strong>
          {statusLine(state)}
        </p>
        {state.table.note && <p className="text-gray-600">{state.table.note}</p>}
        <p className="text-gray-600" data-law-key>
          {keyLine(key)}
        </p>
      </div>

      {state.loadError && (
        <div role="alert" className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-900" data-law-load-error>
          {state.loadError}
        </div>
      )}
      {state.stale && (
        <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900" data-law-stale>
          {staleText(state)}
        </div>
      )}

      <div className="overflow-x-auto">
        <table className="w-full border-collapse text-sm">
          <thead className="sticky top-0 bg-gray-100 text-left text-gray-700">
            <tr>
              {['項目', '建築一式工事以外', '建築一式工事', '施行日', '出所'].map((h) => (
                <th key={h} scope="col" className="border-b border-gray-200 px-3 py-2 font-medium whitespace-nowrap">
                  {h}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.key} className="border-b border-gray-100 align-top" data-law-row={r.key}>
                <td className="px-3 py-2">
                  <div className="font-medium text-gray-900">{r.label}</div>
                  <div className="text-xs text-gray-500">{r.rule}</div>
                  {r.upcoming && <div className="text-xs text-blue-800">{r.upcoming}</div>}
                </td>
                <td className="px-3 py-2 whitespace-nowrap">{r.general}</td>
                <td className="px-3 py-2 whitespace-nowrap">{r.building}</td>
                <td className="px-3 py-2 whitespace-nowrap">{r.from}</td>
                <td className={`px-3 py-2 whitespace-nowrap ${r.userSource ? 'font-bold text-orange-700' : 'text-gray-700'}`}>{r.source}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      <Disclosure label={T.historyLabel}>
        <p className="mb-2">{T.historyIntro}</p>
        <ul className="space-y-2">
          {history.map((h) => (
            <li key={h.label}>
              <span className="font-medium">{h.label}</span>：{h.rows}
              {h.transitions.map((t) => (
                <p key={t} className="text-xs text-gray-600">
                  {t}
                </p>
              ))}
            </li>
          ))}
        </ul>
      </Disclosure>

      <div className="flex flex-wrap gap-2">
        <button type="button" {...action('primary')} disabled={busy || keyless} onClick={() => void importFile()}>
          <FileUp className="h-4 w-4" aria-hidden />
          {T.importButton}
        </button>
        {state.tableSource === 'update' && (
          <button type="button" {...action('secondary')} onClick={() => setConfirmRevert(true)}>
            <RotateCcw className="h-4 w-4" aria-hidden />
            {T.revertButton}
          </button>
        )}
        <button type="button" {...action('secondary')} onClick={() => setFormOpen(true)} disabled={formOpen}>
          <Plus className="h-4 w-4" aria-hidden />
          {T.enterButton}
        </button>
      </div>
      <p className="text-xs text-gray-500">{T.fileNote}</p>

      {formOpen && (
        <OverrideForm
          onCancel={() => setFormOpen(false)}
          onAdd={async (input) => {
            try {
              await addLawOverride(input.key, input.from, input.general, input.building, input.basis, input.note);
              toast(wording(T.added), 'success');
              setFormOpen(false);
            } catch (e) {
              toast(ui`追加できませんでした: ${describeError(e)}`, 'error');
            }
          }}
          onBad={(message) => toast(wording(message), 'error')}
        />
      )}

      {state.overrides.length > 0 && (
        <div className="space-y-2" data-law-overrides>
          <h3 className="text-sm font-bold text-gray-900">{T.overridesHeading}</h3>
          <ul className="space-y-1">
            {state.overrides.map((o) => (
              <li key={o.id} className="flex items-start justify-between gap-3 rounded-md border border-gray-200 px-3 py-2 text-sm">
                <span>{overrideLine(o, overrideStatus(o, state))}</span>
                <button type="button" {...action('secondary', 'shrink-0 px-2 py-1')} aria-label="この値を削除" onClick={() => setDeleting(o)}>
                  <Trash2 className="h-4 w-4" aria-hidden />
                  削除
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}

      <ConfirmDialog
        open={confirmRevert}
        title={T.revertButton}
        message={wording(T.revertMessage)}
        confirmLabel={T.revertConfirm}
        variant="warning"
        onConfirm={revert}
        onCancel={() => setConfirmRevert(false)}
      />
      <ConfirmDialog
        open={deleting !== null}
        title={T.deleteTitle}
        message={wording(T.deleteMessage)}
        confirmLabel="削除"
        onConfirm={() => (deleting ? remove(deleting) : undefined)}
        onCancel={() => setDeleting(null)}
      />
    </section>
  );
}

interface OverrideInput {
  key: string;
  from: string;
  general: number;
  building: number;
  basis: string;
  note: string;
}

const INPUT = 'w-full rounded-md border border-gray-300 px-3 py-2 text-sm focus:border-green-600 focus:outline-none';
const LABEL = 'block text-sm font-medium text-gray-800';

const BAD_DATE = '施行日は日付で入れてください（例: 2026-04-01、R8.4.1）';

function OverrideForm({ onCancel, onAdd, onBad }: { onCancel: () => void; onAdd: (input: OverrideInput) => Promise<void>; onBad: (message: string) => void }) {
  const id = useId();
  const [key, setKey] = useState('');
  const [from, setFrom] = useState('');
  const [general, setGeneral] = useState('');
  const [building, setBuilding] = useState('');
  const [basis, setBasis] = useState('');
  const [note, setNote] = useState('');
  const [saving, setSaving] = useState(false);
  const single = lawKeyDef(key)?.single ?? false;
  const ready = key !== '' && from !== '' && general.trim() !== '' && basis.trim() !== '';

  async function submit(typed: string) {
    if (!ready || saving) return;
    // The save path has cleaned the date up as leaving the field would; what does not read as one is refused.
    const day = normalizeDate(typed);
    if (day === null || day === '') {
      onBad(BAD_DATE);
      return;
    }
    const g = parseManYen(general);
    const b = single ? g : parseManYen(building);
    if (g === null || b === null) {
      onBad(T.badAmount);
      return;
    }
    setSaving(true);
    try {
      await onAdd({ key, from: day, general: g, building: b, basis, note });
    } finally {
      setSaving(false);
    }
  }

  const form = useFormSave(
    { from },
    (clean) => submit(clean.from),
    (clean) => setFrom(clean.from),
  );

  return (
    // Enter moves to the next field, as in the master forms; Ctrl+Enter adds.
    <form {...form.formProps} className="space-y-3 rounded-md border border-gray-200 bg-gray-50 p-4" data-law-form>
      <p className="text-sm text-gray-700">{T.formIntro}</p>
      <div className="grid gap-3 sm:grid-cols-2">
        <div className="space-y-1 sm:col-span-2">
          <label htmlFor={`${id}-key`} className={LABEL}>
            項目
          </label>
          <SelectBox id={`${id}-key`} className={INPUT} value={key} onChange={(e) => setKey(e.target.value)}>
            <option value="">（選んでください）</option>
            {LAW_AMOUNT_KEYS.map((d) => (
              <option key={d.key} value={d.key}>
                {d.label}
              </option>
            ))}
          </SelectBox>
        </div>
        <div className="space-y-1">
          <label htmlFor={`${id}-from`} className={LABEL}>
            施行日
          </label>
          <input
            id={`${id}-from`}
            type="text"
            className={INPUT}
            placeholder="YYYY-MM-DD"
            value={from}
            {...fieldMarks('from', 'date')}
            onChange={(e) => setFrom(e.target.value)}
            onBlur={() => {
              const day = normalizeDate(from);
              if (day !== null && day !== from) setFrom(day);
            }}
          />
        </div>
        <div className="space-y-1">
          <label htmlFor={`${id}-general`} className={LABEL}>
            {single ? '金額（万円）' : '建築一式工事以外（万円）'}
          </label>
          <input
            id={`${id}-general`}
            className={INPUT}
            inputMode="decimal"
            placeholder="例: 5000"
            value={general}
            onChange={(e) => setGeneral(e.target.value)}
          />
        </div>
        {!single && (
          <div className="space-y-1">
            <label htmlFor={`${id}-building`} className={LABEL}>
              建築一式工事（万円）
            </label>
            <input
              id={`${id}-building`}
              className={INPUT}
              inputMode="decimal"
              placeholder="例: 8000"
              value={building}
              onChange={(e) => setBuilding(e.target.value)}
            />
          </div>
        )}
        <div className="space-y-1 sm:col-span-2">
          <label htmlFor={`${id}-basis`} className={LABEL}>
            根拠（必須）
          </label>
          <input
            id={`${id}-basis`}
            className={INPUT}
            placeholder="例: 令和○年政令第○号（建設業法施行令第7条の4の改正）"
            value={basis}
            onChange={(e) => setBasis(e.target.value)}
          />
        </div>
        <div className="space-y-1 sm:col-span-2">
          <label htmlFor={`${id}-note`} className={LABEL}>
            メモ
          </label>
          <input id={`${id}-note`} className={INPUT} placeholder="例: e-Gov で ○月○日に確認" value={note} onChange={(e) => setNote(e.target.value)} />
        </div>
      </div>
      <div className="flex justify-end gap-2">
        <button type="button" {...action('secondary')} onClick={onCancel}>
          キャンセル
        </button>
        <button type="submit" {...action('primary')} disabled={!ready || saving}>
          追加する
        </button>
      </div>
    </form>
  );
}
