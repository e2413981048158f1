// The sign editor: texts, fields, paper and layout of one sign, saved as a PDF
// or as one of the user's presets ("マイ表示物"), with the live preview beside.
import { useCallback, useEffect, useId, useMemo, useRef, useState } from 'react';
import { describeError } from '../../core/errors';
import { runExclusive } from '../../core/exclusive';
import { EXCLUSIVE_LABELS } from '../../core/exclusive_labels';
import { defaultSavePath, sanitizeFileName } from '../../core/file_names';
import { withBackupFirst } from '../../data/backup/backup';
import { todayIso } from '../../data/dates';
import type { ProjectRecord } from '../../data/records';
import { save } from '../../host/dialog';
import { writeAndRecord } from '../../output/save_output';
import { stickerPanels, signPageSize, renderSignPdf } from '../../output/sign_renderer';
import { loadSignPresets, MAX_SIGN_PRESETS, PRESET_NAME_MAX, saveSignPresets, type SignPreset } from '../../output/sign_presets';
import { primeContactRow } from '../../output/sign_prime';
import {
  isBoardTemplate,
  isMultilineField,
  newSignDraft,
  projectFilledFields,
  SIGN_CATEGORIES,
  signFieldValues,
  signTemplate,
  STICKER_TITLE_MAX,
  type PrimeContact,
  type SignDraft,
  type SignField,
} from '../../output/sign_templates';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import { LivePdfPreview } from './sign_slots';
import { SelectBox } from '../ui/SelectBox';
import { ui } from '../../core/terminology';
import { withinChars } from '../../core/char_limit';

export interface SignEditorProps {
  project: ProjectRecord;
  onSaved: () => void;
  active: boolean;
  refreshKey: number;
  initialDraft?: SignDraft;
  initialPresetId?: string;
  initialPresetName?: string;
  onPresetsChanged?: () => void;
}

type Load<T> = { status: 'loading' } | { status: 'ok'; value: T } | { status: 'error'; error: string };

const BOARD_HINT =
  '工事の登録と、この工事に「元請」で登録した会社から入力します。元請の会社がなければ工事の「元請会社」欄を使い、住所・電話は手書き用です。手で編集した欄だけをマイ表示物に保存します。［工事の登録に戻す］で現在の登録値に戻せます。';
const ROAD_HINT = '上段の挨拶と見出しは予告文にも変更できます。青の配置はこの看板の型です。発注者の仕様・設置基準を優先してください。';
const PERMIT_HINT =
  '確認済表示板はA3・1面・倍率100%で印刷してください。A4・面付けは縮小見本です。縦向きの掲示可否・板の材質は提出先に確認してください。設計者・工事監理者には建築士の別と事務所名・種別も入れます。';
const STICKER_HINT = '左が副、右が正です。種別を1行ずつ入れると面ごとに順に使い、最後まで使ったら繰り返します。種別は1行20字まで。空欄は手書き用です。';
const SCAFFOLD_HINT = '荷重は足場の構造・材料に応じて定めた値を入力してください。数値の既定値はありません。空欄は手書き用です（労働安全衛生規則 第562条）。';
const STICKER_SIZE_LABELS = { small: '小（48 × 125 mm）', medium: '中（58 × 150 mm）', large: '大（60 × 165 mm）' } as const;
const DIRECTION_LABELS = { left: '左', right: '右', up: '上', down: '下' } as const;
const PRIME_WAIT_TEXT = '元請情報の読込が終わってから出力してください。';
const PRESETS_UNREAD_TEXT = 'マイ表示物を読み込めませんでした。画面を開き直してから保存してください。';

/** A pasted tab or line break becomes a blank in a one-line input. */
function oneLine(value: string): string {
  return value.replace(/\r\n|[\t\r\n]/g, ' ');
}

function firstChars(text: string, n: number): string {
  return [...text].slice(0, n).join('');
}

function css(c: { r: number; g: number; b: number }): string {
  return `rgb(${Math.round(c.r * 255)} ${Math.round(c.g * 255)} ${Math.round(c.b * 255)})`;
}

const inputClass = 'mt-1 w-full rounded-md border border-gray-300 px-3 py-2 text-sm disabled:bg-gray-100';
const labelClass = 'block text-sm font-medium text-gray-800';

export function SignEditor({ project, onSaved, active, refreshKey, initialDraft, initialPresetId, initialPresetName, onPresetsChanged }: SignEditorProps) {
  const { toast } = useToast();
  const [draft, setDraft] = useState<SignDraft>(() => structuredClone(initialDraft ?? newSignDraft('authorized_only')));
  const t = signTemplate(draft.templateId);
  const board = isBoardTemplate(t.id);
  const sticker = t.category === 'sticker';
  const [prime, setPrime] = useState<Load<PrimeContact | null>>({ status: 'loading' });
  const [presets, setPresets] = useState<Load<{ list: SignPreset[]; corrupted: boolean }>>({ status: 'loading' });
  const [working, setWorking] = useState(false);
  const workingRef = useRef(false);
  const [presetName, setPresetName] = useState(initialPresetName ?? '');
  const [selectedPreset, setSelectedPreset] = useState<string | null>(initialPresetId ?? null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [primeRetry, setPrimeRetry] = useState(0);
  const idBase = useId();

  useEffect(() => {
    if (!active || !board) return;
    let live = true;
    setPrime({ status: 'loading' });
    primeContactRow(project.id).then(
      (value) => live && setPrime({ status: 'ok', value }),
      (e: unknown) => live && setPrime({ status: 'error', error: describeError(e) }),
    );
    return () => {
      live = false;
    };
  }, [active, board, project.id, refreshKey, primeRetry]);

  useEffect(() => {
    if (!active) return;
    let live = true;
    loadSignPresets().then(
      (r) => live && setPresets({ status: 'ok', value: { list: r.presets, corrupted: r.corrupted } }),
      (e: unknown) => live && setPresets({ status: 'error', error: describeError(e) }),
    );
    return () => {
      live = false;
    };
  }, [active, refreshKey]);

  const primeValue = prime.status === 'ok' ? prime.value : null;
  const values = useMemo(() => signFieldValues(draft, project, primeValue), [draft, project, primeValue]);
  const presetsLoading = presets.status === 'loading';
  const primeBlocked = board && prime.status !== 'ok';
  const inputsDisabled = working || presetsLoading;

  const update = (patch: Partial<SignDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const setOverride = (key: string, value: string) => setDraft((d) => ({ ...d, overrides: { ...d.overrides, [key]: value } }));
  const dropOverride = (key: string) =>
    setDraft((d) => {
      const overrides = { ...d.overrides };
      delete overrides[key];
      return { ...d, overrides };
    });

  const begin = (): boolean => {
    if (workingRef.current) return false;
    workingRef.current = true;
    setWorking(true);
    setError(null);
    setNotice(null);
    return true;
  };
  const end = () => {
    workingRef.current = false;
    setWorking(false);
  };

  const savePdf = async () => {
    if (presetsLoading || !begin()) return;
    try {
      await runExclusive(EXCLUSIVE_LABELS.displayPdf, async () => {
        let contact: PrimeContact | null = null;
        if (board) {
          if (prime.status !== 'ok') throw new Error(PRIME_WAIT_TEXT);
          contact = await primeContactRow(project.id);
        }
        const bytes = await renderSignPdf(draft, project, contact);
        const name = sanitizeFileName(`${firstChars(project.project_name, 25)}_表示物_${sanitizeFileName(draft.title)}_${todayIso()}.pdf`);
        const path = await save({ filters: [{ name: 'PDF', extensions: ['pdf'] }], defaultPath: await defaultSavePath(name) });
        if (!path) return;
        const outcome = await writeAndRecord(project.id, ['site_sign'], path, bytes);
        if (!outcome.written) throw new Error(outcome.error);
        onSaved();
        if (outcome.recorded) toast(ui`${draft.title} を保存しました: ${path}`, 'success');
        else toast(ui`${draft.title} は保存しました（${path}）が、出力履歴に記録できませんでした: ${outcome.error}`, 'warning');
      });
    } catch (e) {
      setError(`表示物の処理エラー: ${describeError(e)}`);
    } finally {
      end();
    }
  };

  const storePresets = async (change: (stored: SignPreset[]) => SignPreset[], backupFirst: boolean, done: string) => {
    const stored = await loadSignPresets();
    const next = change(stored.presets);
    if (backupFirst || stored.corrupted) await withBackupFirst('delete-sign-preset', () => saveSignPresets(next));
    else await saveSignPresets(next);
    setPresets({ status: 'ok', value: { list: next, corrupted: false } });
    setSelectedPreset(null);
    onPresetsChanged?.();
    setNotice(done);
  };

  const savePreset = async () => {
    if (presetsLoading || !begin()) return;
    try {
      if (presets.status === 'error') throw new Error(PRESETS_UNREAD_TEXT);
      const entry: SignPreset = { id: crypto.randomUUID(), name: presetName.trim(), draft: structuredClone(draft) };
      await storePresets((stored) => [...stored, entry], false, 'マイ表示物に保存しました。');
    } catch (e) {
      setError(`表示物の処理エラー: ${describeError(e)}`);
    } finally {
      end();
    }
  };

  const deletePreset = async () => {
    const id = selectedPreset;
    if (id === null || presetsLoading || !begin()) return;
    try {
      await storePresets((stored) => stored.filter((p) => p.id !== id), true, 'マイ表示物を削除しました。');
    } catch (e) {
      setError(`表示物の処理エラー: ${describeError(e)}`);
    } finally {
      setConfirmDelete(false);
      end();
    }
  };

  const generate = useCallback(() => renderSignPdf(draft, project, primeValue), [draft, project, primeValue]);
  const previewKey = useMemo(() => JSON.stringify([project.id, project.updated_at, refreshKey, draft, primeValue]), [project, refreshKey, draft, primeValue]);
  const previewAllowed = presets.status !== 'loading' && (!board || prime.status === 'ok');

  const [pw, ph] = signPageSize(draft.paper, draft.orientation);
  const panelCount = stickerPanels(pw, ph, draft.stickerSize).length;
  const category = SIGN_CATEGORIES[t.category];
  const filled = projectFilledFields(t.id);
  const presetCount = presets.status === 'ok' ? presets.value.list.length : 0;
  const roadWorks = t.id === 'road_work_notice';
  const withSubtitle = !sticker && !roadWorks && t.id !== 'building_permit_notice';
  const withBody = !sticker && t.id !== 'building_permit_notice';
  const fieldId = (key: string) => `${idBase}-${key}`;

  const revertButton = (key: string) =>
    filled.includes(key) && Object.hasOwn(draft.overrides, key) ? (
      <button type="button" {...action('link', 'ml-2')} disabled={inputsDisabled} onClick={() => dropOverride(key)}>
        工事の登録に戻す
      </button>
    ) : null;

  const fieldInput = (f: SignField) => {
    const value = values[f.key] ?? '';
    const label = `${f.label}${f.unit ? `（${f.unit}）` : ''}`;
    if (f.input === 'toggle') {
      return (
        <label key={f.key} className="flex items-start gap-2 text-sm text-gray-800">
          <input
            type="checkbox"
            className="mt-1"
            checked={value === '1'}
            disabled={inputsDisabled}
            onChange={(e) => setOverride(f.key, e.target.checked ? '1' : '0')}
          />
          {label}
        </label>
      );
    }
    return (
      <div key={f.key}>
        <label htmlFor={fieldId(f.key)} className={labelClass}>
          {label}
          {revertButton(f.key)}
        </label>
        {isMultilineField(f) ? (
          <textarea
            id={fieldId(f.key)}
            rows={3}
            className={inputClass}
            value={value}
            disabled={inputsDisabled}
            onChange={(e) => setOverride(f.key, withinChars(e.target.value.replace(/\r\n?/g, '\n'), f.maxLength))}
          />
        ) : (
          <input
            id={fieldId(f.key)}
            className={inputClass}
            value={value}
            disabled={inputsDisabled}
            onChange={(e) => setOverride(f.key, withinChars(oneLine(e.target.value), f.maxLength))}
          />
        )}
      </div>
    );
  };

  return (
    <div className="space-y-4" data-sign-editor={t.id}>
      <div>
        <h2 tabIndex={-1} data-editor-heading className="text-lg font-bold text-gray-900 focus:outline-none">
          {t.title}
        </h2>
        <p className="text-sm text-gray-600">入力欄の横で完成形を確認できます。面付けした表示物は切り取り線でカットしてください。</p>
      </div>
      {board && prime.status === 'loading' && <p className="text-sm text-gray-600">この工事の元請情報を読み込み中…</p>}
      {board && prime.status === 'error' && (
        <div role="alert" className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-800">
          <p>元請情報の読込エラー: {prime.error}</p>
          <p>
            元請情報を読み込めませんでした。
            <button type="button" {...action('link')} onClick={() => setPrimeRetry((n) => n + 1)}>
              元請情報を読み直す
            </button>
          </p>
        </div>
      )}
      {presets.status === 'loading' && <p className="text-sm text-gray-600">マイ表示物を読み込み中…</p>}
      {presets.status === 'ok' && presets.value.corrupted && (
        <p role="status" className="rounded-md border border-amber-200 bg-amber-50 p-3 text-sm text-amber-900">
          マイ表示物の保存内容を読み取れなかったため、空の一覧として開きました。新しく保存すると置き換わります。
        </p>
      )}
      {presets.status === 'error' && (
        <div role="alert" className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-800">
          <p>マイ表示物の読込エラー: {presets.error}</p>
          <p>保存済みの表示物を読み込めませんでした。一覧へ戻ってこのカードを開くと読み直します。</p>
        </div>
      )}
      <div className="flex flex-wrap items-end gap-3 rounded-lg border border-gray-200 bg-gray-50 p-3">
        <button type="button" {...action('primary')} disabled={working || presetsLoading || primeBlocked} onClick={() => void savePdf()}>
          {working ? '処理中…' : '保存（PDF）'}
        </button>
        <label className="text-sm text-gray-800">
          保存名
          <input
            className="mt-1 block w-56 rounded-md border border-gray-300 px-3 py-2 text-sm disabled:bg-gray-100"
            value={presetName}
            disabled={inputsDisabled}
            onChange={(e) => setPresetName(withinChars(oneLine(e.target.value), PRESET_NAME_MAX))}
          />
        </label>
        <button
          type="button"
          {...action('secondary')}
          disabled={working || presetsLoading || presetName.trim() === '' || presets.status === 'error'}
          onClick={() => void savePreset()}
        >
          マイ表示物に保存
        </button>
        {selectedPreset !== null && (
          <button type="button" {...action('secondary', 'text-red-700')} disabled={working || presetsLoading} onClick={() => setConfirmDelete(true)}>
            選んだマイ表示物を削除
          </button>
        )}
        <p className="w-full text-xs text-gray-600">
          マイ表示物は保存するたびに追加します（{presetCount}/{MAX_SIGN_PRESETS}件）。入力を変えると右の完成形に反映されます。
        </p>
      </div>
      {error && (
        <p role="alert" className="text-sm text-red-700">
          {error}
        </p>
      )}
      {notice && (
        <p role="status" className="text-sm text-green-800">
          {notice}
        </p>
      )}
      <div className="grid gap-4 lg:grid-cols-2">
        <form
          className="space-y-3 rounded-lg border border-gray-200 border-l-8 bg-white p-4"
          style={{ borderLeftColor: css(category.colour) }}
          aria-label={`${t.title}を編集`}
          onSubmit={(e) => e.preventDefault()}
        >
          <h3 className="font-bold text-gray-900">{t.title}を編集</h3>
          {roadWorks ? (
            <div>
              <label htmlFor={fieldId('title')} className={labelClass}>
                工事種別・工事名称（見出し）
                {revertButton('project_name')}
              </label>
              <input
                id={fieldId('title')}
                className={inputClass}
                value={values.project_name ?? ''}
                disabled={inputsDisabled}
                onChange={(e) => setOverride('project_name', withinChars(oneLine(e.target.value), 160))}
              />
            </div>
          ) : (
            <div>
              <label htmlFor={fieldId('title')} className={labelClass}>
                {sticker ? '見出し（8文字まで）' : '大見出し'}
              </label>
              <input
                id={fieldId('title')}
                className={inputClass}
                value={draft.title}
                disabled={inputsDisabled}
                onChange={(e) => update({ title: withinChars(oneLine(e.target.value), sticker ? STICKER_TITLE_MAX : 80) })}
              />
            </div>
          )}
          {withSubtitle && (
            <div>
              <label htmlFor={fieldId('subtitle')} className={labelClass}>
                小見出し（任意）
              </label>
              <input
                id={fieldId('subtitle')}
                className={inputClass}
                value={draft.subtitle}
                disabled={inputsDisabled}
                onChange={(e) => update({ subtitle: withinChars(oneLine(e.target.value), 120) })}
              />
            </div>
          )}
          {withBody && (
            <div>
              <label htmlFor={fieldId('body')} className={labelClass}>
                {roadWorks ? '工事内容（2行まで・各行120字まで）' : '本文・追記（6行まで・各行120字まで）'}
              </label>
              <textarea
                id={fieldId('body')}
                rows={roadWorks ? 2 : 3}
                className={inputClass}
                value={draft.body.join('\n')}
                disabled={inputsDisabled}
                onChange={(e) => {
                  const text = withinChars(e.target.value.replace(/\r\n?/g, '\n'), roadWorks ? 241 : 725);
                  update({ body: text === '' ? [] : text.split('\n') });
                }}
              />
            </div>
          )}
          {board && <p className="text-xs text-gray-600">{BOARD_HINT}</p>}
          {roadWorks && <p className="text-xs text-gray-600">{ROAD_HINT}</p>}
          {t.id === 'building_permit_notice' && <p className="text-xs text-gray-600">{PERMIT_HINT}</p>}
          {t.fields.filter((f) => !(roadWorks && f.key === 'project_name')).map(fieldInput)}
          {sticker && <p className="text-xs text-gray-600">{STICKER_HINT}</p>}
          {t.id === 'scaffold_load' && <p className="text-xs text-gray-600">{SCAFFOLD_HINT}</p>}
          <div className="flex flex-wrap gap-4">
            <label className="text-sm text-gray-800">
              用紙
              <SelectBox
                className="mt-1 block rounded-md border border-gray-300 px-2 py-1.5 text-sm"
                value={draft.paper}
                disabled={inputsDisabled}
                onChange={(e) => update({ paper: e.target.value === 'A3' ? 'A3' : 'A4' })}
              >
                <option value="A4">A4</option>
                <option value="A3">A3</option>
              </SelectBox>
            </label>
            <label className="text-sm text-gray-800">
              向き
              <SelectBox
                className="mt-1 block rounded-md border border-gray-300 px-2 py-1.5 text-sm"
                value={draft.orientation}
                disabled={inputsDisabled}
                onChange={(e) => update({ orientation: e.target.value === 'portrait' ? 'portrait' : 'landscape' })}
              >
                <option value="portrait">縦</option>
                <option value="landscape">横</option>
              </SelectBox>
            </label>
            {sticker ? (
              <label className="text-sm text-gray-800">
                札の大きさ
                <SelectBox
                  className="mt-1 block rounded-md border border-gray-300 px-2 py-1.5 text-sm"
                  value={draft.stickerSize}
                  disabled={inputsDisabled}
                  onChange={(e) => update({ stickerSize: e.target.value as SignDraft['stickerSize'] })}
                >
                  {(Object.keys(STICKER_SIZE_LABELS) as (keyof typeof STICKER_SIZE_LABELS)[]).map((k) => (
                    <option key={k} value={k}>
                      {STICKER_SIZE_LABELS[k]}
                    </option>
                  ))}
                </SelectBox>
              </label>
            ) : (
              <label className="text-sm text-gray-800">
                面付け
                <SelectBox
                  className="mt-1 block rounded-md border border-gray-300 px-2 py-1.5 text-sm"
                  value={draft.copies}
                  disabled={inputsDisabled}
                  onChange={(e) => update({ copies: Number(e.target.value) as SignDraft['copies'] })}
                >
                  <option value={1}>1面</option>
                  <option value={2}>2面</option>
                  <option value={4}>4面</option>
                </SelectBox>
              </label>
            )}
            {t.id === 'safe_route' && (
              <label className="text-sm text-gray-800">
                矢印の向き
                <SelectBox
                  className="mt-1 block rounded-md border border-gray-300 px-2 py-1.5 text-sm"
                  value={draft.direction}
                  disabled={inputsDisabled}
                  onChange={(e) => update({ direction: e.target.value as SignDraft['direction'] })}
                >
                  {(Object.keys(DIRECTION_LABELS) as (keyof typeof DIRECTION_LABELS)[]).map((k) => (
                    <option key={k} value={k}>
                      {DIRECTION_LABELS[k]}
                    </option>
                  ))}
                </SelectBox>
              </label>
            )}
          </div>
          {sticker && <p className="text-sm text-gray-700">この用紙に{panelCount}面を並べます。A4縦は3面です。</p>}
          {!sticker && t.icon !== 'none' && (
            <label className="flex items-center gap-2 text-sm text-gray-800">
              <input
                type="checkbox"
                checked={draft.icon !== 'none'}
                disabled={inputsDisabled}
                onChange={(e) => update({ icon: e.target.checked ? t.icon : 'none' })}
              />
              アイコンを付ける
            </label>
          )}
        </form>
        {LivePdfPreview && <LivePdfPreview cacheKey={previewKey} generate={generate} active={active} allowed={previewAllowed} />}
      </div>
      <ConfirmDialog
        open={confirmDelete}
        title="マイ表示物を削除"
        message={ui`選んだ保存内容を削除します。削除の前に控えを保存します。`}
        confirmLabel="削除"
        onConfirm={deletePreset}
        onCancel={() => setConfirmDelete(false)}
      />
    </div>
  );
}
