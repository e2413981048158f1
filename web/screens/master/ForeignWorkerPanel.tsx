// The foreign-worker record of one worker. Input and saving stay off until a
// load for this worker succeeded, so a failed load never overwrites the
// stored record with empty fields and the record never replaces what was
// typed; only the latest load counts.
import { useCallback, useEffect, useRef, useState } from 'react';
import { X } from 'lucide-react';
import { getForeignWorkerInfo, saveForeignWorkerInfo } from '../../data/db';
import { isSpecifiedSkilled1 } from '../../rules/worker_rules';
import { action } from '../ui/buttons';
import { describeError } from '../../core/errors';
import { useLeaveGuard } from '../app/leave_guard';
import { useToast } from '../ui/Toast';
import { RESIDENCE_STATUSES, WORK_CATEGORIES } from '../../rules/foreign_options';
import { MasterFieldsProvider, useCloseConfirm, useDirtyReport, SelectField, TextField, type MasterValues } from './MasterForm';
import { useFormSave } from '../ui/form_save';
import { ui } from '../../core/terminology';

const FIELDS = [
  'nationality',
  'residence_status',
  'residence_period',
  'residence_card_number',
  'ccus_id',
  'passport_number',
  'remarks',
  'work_category',
  'residence_expiry',
  'ccus_checked_date',
  'plan_period',
  'plan_manager',
] as const;

function emptyValues(): MasterValues {
  return Object.fromEntries(FIELDS.map((f) => [f, '']));
}

const choose = (list: readonly string[]) => [['', '選択してください'] as const, ...list.map((v) => [v, v] as const)];

export function ForeignWorkerPanel({
  workerId,
  workerName,
  onClose,
  onDirtyChange,
}: {
  workerId: number;
  workerName: string;
  onClose: () => void;
  onDirtyChange?: (dirty: boolean) => void;
}) {
  const { toast } = useToast();
  const [values, setValues] = useState<MasterValues>(emptyValues);
  const [initial, setInitial] = useState(() => JSON.stringify(emptyValues()));
  const [loaded, setLoaded] = useState(false);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const savingRef = useRef(false);
  const loadNumber = useRef(0);

  const load = useCallback(async () => {
    const n = ++loadNumber.current;
    setLoading(true);
    setLoaded(false);
    setLoadError(null);
    try {
      const record = await getForeignWorkerInfo(workerId);
      if (n !== loadNumber.current) return;
      const next = emptyValues();
      if (record) for (const f of FIELDS) if (record[f] !== null && record[f] !== undefined) next[f] = String(record[f]);
      setValues(next);
      setInitial(JSON.stringify(next));
      setLoaded(true);
    } catch (e) {
      if (n !== loadNumber.current) return;
      console.error('Failed to load foreign worker info:', e);
      const text = describeError(e);
      setLoadError(text);
      toast(ui`外国人就労者情報の読み込みに失敗しました: ${text}`, 'error');
    } finally {
      if (n === loadNumber.current) setLoading(false);
    }
  }, [workerId, toast]);

  useEffect(() => {
    void load();
  }, [load]);

  useEffect(() => {
    if (!saved) return;
    const timer = setTimeout(() => setSaved(false), 3000);
    return () => clearTimeout(timer);
  }, [saved]);

  const dirty = JSON.stringify(values) !== initial;
  useLeaveGuard(dirty, ui`外国人就労者情報の入力が保存されていません。`);
  useDirtyReport(dirty, onDirtyChange);
  const confirm = useCloseConfirm();

  const set = (name: string, value: string | number) => setValues((v) => ({ ...v, [name]: value }));

  const save = async (clean: MasterValues) => {
    if (!loaded || savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    try {
      await saveForeignWorkerInfo(workerId, clean);
      setInitial(JSON.stringify(clean));
      setSaved(true);
      toast(ui`外国人就労者情報を保存しました`);
    } catch (e) {
      console.error('Failed to save foreign worker info:', e);
      toast(ui`保存エラー: ${describeError(e)}`, 'error');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const form = useFormSave(values, save, setValues);
  const formRef = form.ref;
  // Opened from a row far down a long list: the panel comes into view with the focus on its first field.
  useEffect(() => {
    if (loaded) formRef.current?.querySelector<HTMLElement>('input, select')?.focus();
  }, [loaded, formRef]);
  const skilled1 = isSpecifiedSkilled1(String(values.residence_status));

  return (
    <div>
      <section aria-label={`外国人就労者情報: ${workerName}`} className="space-y-3 rounded-lg border border-gray-200 bg-white p-4">
        <MasterFieldsProvider value={{ idPrefix: 'foreign', values, set, messages: {} }}>
          <form {...form.formProps} className="space-y-3">
            <div className="flex items-center justify-between gap-2">
              <h2 className="font-bold text-gray-900">
                外国人就労者情報: {workerName}
                {loading && <span className="ml-2 text-sm font-normal text-gray-500">読み込み中…</span>}
              </h2>
              <div className="flex items-center gap-2">
                <button type="submit" {...action('primary', 'whitespace-nowrap px-3 py-1')} disabled={!loaded || saving}>
                  {saved ? '保存済み' : '保存'}
                </button>
                <button
                  type="button"
                  className="rounded p-1 text-gray-500 hover:bg-gray-100"
                  aria-label="パネルを閉じる"
                  title="パネルを閉じる"
                  onClick={() => confirm.ask(dirty ? '外国人就労者情報' : null, onClose)}
                >
                  <X className="h-5 w-5" aria-hidden />
                </button>
              </div>
            </div>
            {loadError !== null && (
              <div role="alert" className="flex items-center justify-between gap-2 rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-900">
                <span>読み込めなかったため保存できません（{loadError}）。</span>
                <button type="button" {...action('secondary', 'whitespace-nowrap px-2 py-1')} onClick={() => void load()}>
                  読み直す
                </button>
              </div>
            )}
            {/* Input typed before the record arrives would be replaced by it unseen: the fields wait for it. */}
            <fieldset disabled={!loaded} className="min-w-0 space-y-3">
              <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
                <TextField name="nationality" label="国籍" placeholder="例: ベトナム" />
                <SelectField name="residence_status" label="在留資格" options={choose(RESIDENCE_STATUSES)} />
                <TextField name="residence_period" label="在留期間" placeholder="例: 2025-04-01 〜 2028-03-31" />
                <TextField name="residence_card_number" label="在留カード番号" placeholder="例: AB12345678CD" />
                <TextField name="ccus_id" label="CCUS技能者ID" placeholder="14桁の数字" kind="fold" />
                <TextField name="passport_number" label="パスポート番号" placeholder="例: TN1234567" />
                <div className="md:col-span-2">
                  <TextField name="remarks" label="備考" placeholder="その他特記事項" />
                </div>
              </div>
              <div className={`space-y-3 rounded-md border p-3 ${skilled1 ? 'border-blue-400 bg-blue-50' : 'border-gray-200'}`}>
                <h3 className="text-sm font-bold text-gray-800">一号特定技能外国人建設現場入場届出書の記載事項</h3>
                <p className="text-xs text-gray-600">
                  在留資格が「特定技能1号」の方だけ記入します（入場届出書に印字します）。技能実習生は、国の届出様式の対象外です。
                </p>
                <p className="text-xs text-gray-500">根拠: 国土交通省「特定技能制度等に関する下請指導ガイドライン」別紙2</p>
                <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
                  <SelectField name="work_category" label="業務区分" options={choose(WORK_CATEGORIES)} />
                  <TextField name="residence_expiry" label="在留期間満了日" kind="date" />
                  <TextField
                    name="ccus_checked_date"
                    label="CCUS登録情報の確認日"
                    kind="date"
                    hint="建設キャリアアップシステムで、登録情報が最新か確かめた日"
                  />
                  <TextField name="plan_manager" label="受入計画の責任者" />
                  <div className="md:col-span-2">
                    <TextField name="plan_period" label="受入計画の計画期間" placeholder="例: 2025-10-01 〜 2030-09-30（建設特定技能受入計画認定証のとおり）" />
                  </div>
                </div>
              </div>
            </fieldset>
          </form>
        </MasterFieldsProvider>
        {confirm.dialog}
      </section>
    </div>
  );
}
