// The page on which the user keeps the shared company profile of the own
// company: live checks, a reviewed save with revision checking, the push to
// the own-company row, and the archive transfer.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { LoaderCircle, Save } from 'lucide-react';
import { todayIso } from '../../data/dates';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { Disclosure } from '../ui/Disclosure';
import { describeError } from '../../core/errors';
import { useLeaveGuard } from '../app/leave_guard';
import { applyTerminology, ui, wording } from '../../core/terminology';
import {
  appliedProfileState,
  applyRowToOwnCompany,
  bankChangeConfirmed,
  loadOwnRow,
  recordAppliedProfile,
  reviewProfileChange,
  type ProfileChangeReviewData,
} from '../../profile/own_company_sync';
import { loadOwnProfile, saveOwnProfile, type OwnProfileState } from '../../profile/own_profile_store';
import { fillPermitYears, mergeOwnRowIntoDocument, profileToOwnRow } from '../../profile/own_row_mapping';
import { issueText, profileFieldAccess, savedMessage, saveFailureText, setAt, shortTime, type PathPart } from './profile_editor_model';
import { ConflictError, defaultProfileOf, emptyProfileDocument, isObject, withDefaultCompany, type Obj, type SaveResult } from '../../profile/profile_store';
import { validateProfileDocument, type ProfileIssue } from '../../profile/profile_validation';
import { ProfileChangeReview } from './ProfileChangeReview';
import { Modal } from '../ui/Modal';
import { ProfileEditorContext } from './ProfileFields';
import {
  AssetsSection,
  BankSection,
  BasicSection,
  DocumentDefaultsSection,
  InsuranceSection,
  InvoiceSection,
  OfficesSection,
  OtherLicensesSection,
  PermitsSection,
  StaffSection,
} from './ProfileSections';
import { ProfileTransferPanel } from './ProfileTransferPanel';
import { loadSharedDirState, sharedDirLabel, type SharedDirState } from '../../profile/shared_dir';
import { HelpButton } from '../help/HelpButton';
import { useFormSave, type FieldAccess } from '../ui/form_save';

interface Message {
  tone: 'ok' | 'error';
  text: string;
}

const LEAVE_TEXT = '自社情報の変更が保存されていません。';

export function OwnProfileEditor() {
  const [dir, setDir] = useState<SharedDirState | null>(null);
  const [read, setRead] = useState<OwnProfileState | null>(null);
  const [doc, setDoc] = useState<Obj | null>(null);
  const [dirty, setDirty] = useState(false);
  const [pending, setPending] = useState<Map<string, Uint8Array>>(new Map());
  const [review, setReview] = useState<ProfileChangeReviewData | null>(null);
  const [checked, setChecked] = useState(false);
  const [saveIssues, setSaveIssues] = useState<ProfileIssue[]>([]);
  const [ownRowName, setOwnRowName] = useState<string | null | undefined>(undefined);
  const [message, setMessage] = useState<Message | null>(null);
  const [conflict, setConflict] = useState<number | null>(null);
  const [confirm, setConfirm] = useState<'reload' | 'row' | null>(null);
  const [busy, setBusy] = useState(false);
  const [saving, setSaving] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);

  useLeaveGuard(dirty, wording(LEAVE_TEXT));

  const load = useCallback(async () => {
    setLoadError(null);
    try {
      const state = await loadSharedDirState();
      setDir(state);
      if (state.error) {
        // No shared folder at all: the page shows why, with saving and transfer off.
        const none: OwnProfileState = { status: 'missing', document: emptyProfileDocument(), revision: 0, readOnly: false };
        setRead(none);
        setDoc(withDefaultCompany(none.document));
        return;
      }
      const result = await loadOwnProfile();
      setRead(result);
      if (result.status === 'error') {
        // A failed read is not an empty profile: nothing is offered for saving.
        setDoc(null);
        setLoadError(result.error ?? '');
        return;
      }
      setDoc(withDefaultCompany(fillPermitYears(result.document)));
      setDirty(false);
      setPending(new Map());
      setReview(null);
      setChecked(false);
      const row = await loadOwnRow().catch(() => null);
      setOwnRowName(row ? (row.company_name ?? '') : null);
    } catch (e) {
      setLoadError(describeError(e));
      setMessage({ tone: 'error', text: `読み込めませんでした（${describeError(e)}）` });
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const profile = doc ? defaultProfileOf(doc) : null;
  const index = doc && profile && Array.isArray(doc.profiles) ? doc.profiles.indexOf(profile) : -1;
  const issues = useMemo(() => (doc ? validateProfileDocument(doc, { today: todayIso() }) : []), [doc]);
  const errors = issues.filter((i) => i.severity === 'error');

  const edit = useCallback(
    (path: readonly PathPart[], value: unknown) => {
      setDoc((d) => (d ? setAt(d, ['profiles', index, ...path], value) : d));
      setDirty(true);
    },
    [index],
  );

  // Every save (the button, Ctrl+Enter in a field not yet left) cleans the dates up first and
  // shows what will be stored, then opens the review.
  const access = useMemo(() => profileFieldAccess(index), [index]);
  const {
    ref: fields,
    submit,
    formProps,
  } = useFormSave<Obj | null, HTMLFieldSetElement>(
    doc,
    (clean) => (clean ? openReviewRef.current(clean) : undefined),
    (clean) => setDoc(clean),
    access as FieldAccess<Obj | null>,
  );
  const openReviewRef = useRef<(d: Obj) => Promise<void>>(async () => undefined);

  // As in the master forms: the first field takes the focus once the profile is read.
  const shown = doc !== null;
  useEffect(() => {
    if (shown) fields.current?.querySelector<HTMLElement>('input, select, textarea')?.focus();
  }, [shown, fields]);

  if (!doc || !profile || !read || !dir) {
    return (
      <div className="space-y-3">
        <h1 className="text-xl font-bold text-gray-900">自社情報</h1>
        {loadError !== null ? (
          <div className="rounded-md border border-red-200 bg-red-50 p-4 text-sm text-red-800" role="alert">
            <p>自社情報を読み込めませんでした（{applyTerminology(loadError)}）</p>
            <button type="button" {...action('secondary', 'mt-3')} onClick={() => void load()}>
              読み直す
            </button>
          </div>
        ) : (
          <p className="text-sm text-gray-500">読み込み中…</p>
        )}
      </div>
    );
  }

  const folderError = dir.error;
  const readOnly = read.readOnly;
  const label = sharedDirLabel(dir);
  const separator = label.startsWith('/') ? '/' : '\\';

  const afterSave = async (result: SaveResult) => {
    let applyError: string | null = null;
    await loadOwnProfile();
    const saved = defaultProfileOf(result.document);
    try {
      if (saved) {
        await applyRowToOwnCompany(profileToOwnRow(saved));
        await recordAppliedProfile(result.document, result.revision);
      }
    } catch (e) {
      applyError = describeError(e);
    }
    const now = await loadOwnProfile();
    setRead(now);
    setDoc(withDefaultCompany(fillPermitYears(result.document)));
    setDirty(false);
    setPending(new Map());
    setSaveIssues(result.issues);
    const row = await loadOwnRow().catch(() => null);
    setOwnRowName(row ? (row.company_name ?? '') : null);
    setMessage({
      tone: applyError === null && result.historyError === null ? 'ok' : 'error',
      text: savedMessage(result.revision, applyError, result.historyError),
    });
  };

  const openReview = async (clean: Obj) => {
    try {
      const applied = await appliedProfileState();
      const row = await loadOwnRow();
      setChecked(false);
      setReview(reviewProfileChange(read.document, applied.snapshot, row as unknown as Record<string, unknown> | null, clean));
    } catch (e) {
      setMessage({ tone: 'error', text: `確認内容を読めませんでした（${describeError(e)}）` });
    }
  };

  // The cleaned document is checked again: a date just typed may have been the only error.
  openReviewRef.current = async (clean: Obj) => {
    if (busy || readOnly || folderError !== null) return;
    if (validateProfileDocument(clean, { today: todayIso() }).some((i) => i.severity === 'error')) return;
    await openReview(clean);
  };

  const save = async () => {
    if (!review) return;
    setSaving(true);
    setBusy(true);
    try {
      const result = await saveOwnProfile(doc, read.revision, pending);
      setReview(null);
      await afterSave(result);
    } catch (e) {
      setReview(null);
      if (e instanceof ConflictError) setConflict(e.currentRevision);
      else setMessage({ tone: 'error', text: saveFailureText(e, describeError) });
    } finally {
      setSaving(false);
      setBusy(false);
    }
  };

  const statusNote =
    folderError !== null
      ? null
      : readOnly
        ? '新しい版の Obrivan 製品が作ったファイルです。読めますが、この版の Calverond では保存できません。'
        : read.status === 'missing'
          ? 'まだどの製品でも保存されていません。入力して「保存」を押すと共通ファイルを作ります。'
          : read.status === 'recovered'
            ? '共通ファイルが壊れていたため、直前の版（.bak）を読みました。確かめて保存し直してください。'
            : read.status === 'corrupt'
              ? '共通ファイルが壊れていて読めませんでした。保存すると壊れたファイルは .corrupt に退避されます。'
              : null;

  const saveDisabled = busy || readOnly || errors.length > 0 || folderError !== null;
  const shownIssues = [...issues, ...saveIssues.filter((s) => !issues.some((i) => i.code === s.code && i.path === s.path))];

  return (
    <ProfileEditorContext.Provider value={{ profile, index, edit, issues }}>
      <div className="space-y-4 pb-10">
        <div className="flex flex-wrap items-start justify-between gap-3">
          <div>
            <div className="flex items-center gap-2">
              <h1 className="text-xl font-bold text-gray-900">自社情報</h1>
              <HelpButton topic="own-profile" />
            </div>
            <p className="text-sm text-gray-600">商号・許可・保険・担当者・振込先などを1か所で管理します。</p>
            <p className="text-xs text-gray-500">この内容はインストール済みのObrivan製品で使われます。</p>
          </div>
          <div className="flex flex-col items-end gap-1">
            <button type="button" {...action('primary')} disabled={saveDisabled} onClick={submit} data-testid="op-save">
              {saving ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Save className="h-4 w-4" aria-hidden />}
              {saving ? '保存中…' : '保存'}
            </button>
            {dirty && <span className="text-xs text-amber-700">まだ保存していない変更があります</span>}
          </div>
        </div>

        {folderError !== null && (
          <p role="alert" className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-800">
            環境変数 OBRIVAN_SHARED_DIR の値が使えないため、自社情報を読み書きしません（{folderError}）。 値を直すか消してから Calverond
            を起動し直してください。
          </p>
        )}
        {statusNote && <p className="rounded-md border border-amber-200 bg-amber-50 p-3 text-sm text-amber-900">{statusNote}</p>}
        {message && (
          <p
            role="status"
            className={`rounded-md p-3 text-sm ${message.tone === 'ok' ? 'bg-green-50 text-green-800' : 'bg-red-50 text-red-800'}`}
            data-message-tone={message.tone}
          >
            {applyTerminology(message.text)}
          </p>
        )}

        <Disclosure label="詳しく">
          <p>
            保存先: {label}
            {separator}company-profile.json（第{read.revision}版）
          </p>
          {typeof read.document.updatedBy === 'string' && (
            <p>
              最後に保存した製品: {read.document.updatedBy} {shortTime(read.document.updatedAt)}
            </p>
          )}
          {dir.from_env && (
            <p>環境変数 OBRIVAN_SHARED_DIR で保存先を変えています（既定は %APPDATA%\Obrivan\Shared）。同じ値を設定していないPCや利用者とは共有されません。</p>
          )}
        </Disclosure>
        <Disclosure label="ほかの製品との関係">
          <p>
            ここで保存すると、Obrivan の他の製品も同じ自社情報を使います。ほかの製品で変えたときは、Calverond の起動時に変更点を並べて、反映するかを確かめます。
          </p>
          <p>自社情報は新しく作る書類・工事の初期値です。発行済みの書類と、作成済みの工事の値は変わりません。</p>
          <p>共通ファイルは製品をアンインストールしても消えません。</p>
        </Disclosure>

        {shownIssues.length > 0 && (
          <div className="space-y-1 rounded-md border border-gray-200 bg-white p-3 text-sm" aria-live="polite">
            {shownIssues.map((i, k) => (
              <p key={k} className={i.severity === 'error' ? 'text-red-700' : 'text-amber-700'}>
                {issueText(i)}
              </p>
            ))}
            <p className="text-xs text-gray-600">注意（黄色）は保存を止めません。誤り（赤）は直すまで保存できません。</p>
          </div>
        )}

        {/* Enter moves to the next field; Ctrl+Enter saves as the save button does. */}
        <fieldset ref={fields} disabled={busy} className="space-y-4" onKeyDown={formProps.onKeyDown}>
          <BasicSection />
          <OfficesSection />
          <PermitsSection />
          <OtherLicensesSection />
          <InsuranceSection />
          <StaffSection pending={pending} onStage={(p, b) => setPending((m) => new Map(m).set(p, b))} />
          <InvoiceSection />
          <BankSection />
          <DocumentDefaultsSection />
          <AssetsSection pending={pending} onStage={(p, b) => setPending((m) => new Map(m).set(p, b))} />
        </fieldset>

        <Disclosure label="その他">
          <div className="space-y-3">
            <button type="button" {...action('secondary')} disabled={busy} onClick={() => (dirty ? setConfirm('reload') : void load())}>
              読み直す
            </button>
            {ownRowName !== null && ownRowName !== undefined && (
              <div>
                <button type="button" {...action('secondary')} disabled={busy} onClick={() => setConfirm('row')}>
                  会社の画面の自社（{ownRowName.trim() || '名前なし'}）の値を入れる
                </button>
              </div>
            )}
            <ProfileTransferPanel
              revision={read.revision}
              disabled={readOnly || folderError !== null}
              dirty={dirty}
              busy={busy}
              onBusy={setBusy}
              onSaved={afterSave}
              onConflict={setConflict}
              onMessage={(tone, text) => setMessage({ tone, text })}
              onReload={load}
            />
          </div>
        </Disclosure>
      </div>

      {review && (
        <Modal open onEscape={saving ? undefined : () => setReview(null)} className="p-4">
          <div
            role="dialog"
            aria-modal="true"
            aria-labelledby="op-review-title"
            className="relative max-h-[90vh] w-full max-w-3xl overflow-y-auto rounded-xl bg-white p-6 shadow-2xl"
          >
            <h2 id="op-review-title" className="mb-3 text-base font-bold text-gray-900">
              自社情報の変更を確認して保存
            </h2>
            <ProfileChangeReview rows={review.rows} sections={review.sections} bank={review.bank} checked={checked} onChecked={setChecked} />
            <div className="mt-5 flex justify-end gap-2">
              <button type="button" {...action('secondary')} disabled={saving} onClick={() => setReview(null)}>
                戻る
              </button>
              <button type="button" {...action('primary')} disabled={saving || !bankChangeConfirmed(review.bank, checked)} onClick={save}>
                確認して保存
              </button>
            </div>
          </div>
        </Modal>
      )}

      <ConfirmDialog
        open={conflict !== null}
        variant="warning"
        title="ほかの製品で変更されました"
        message={ui`ほかの製品で変更されました。読み直しますか（共通ファイルは第${conflict ?? ''}版になっています）。読み直すと、この画面でまだ保存していない変更は消えます。`}
        confirmLabel="読み直す"
        cancelLabel="読み直さない"
        onConfirm={async () => {
          setConflict(null);
          await load();
          setMessage({ tone: 'ok', text: '読み直しました。必要なら入れ直して保存してください。' });
        }}
        onCancel={() => {
          setConflict(null);
          setMessage({ tone: 'error', text: '保存していません。読み直してから保存してください。' });
        }}
      />
      <ConfirmDialog
        open={confirm === 'reload'}
        variant="warning"
        title="保存していない変更を捨てて読み直しますか"
        message={ui`この画面でまだ保存していない変更は消え、共通ファイルに保存されている内容に戻ります。`}
        confirmLabel="捨てて読み直す"
        cancelLabel="画面に戻る"
        onConfirm={async () => {
          setConfirm(null);
          await load();
        }}
        onCancel={() => setConfirm(null)}
      />
      <ConfirmDialog
        open={confirm === 'row'}
        variant="warning"
        title="自社として登録した会社の値を入れる"
        message={ui`会社の画面で自社にした会社の値（会社名・代表者・住所・許可・保険など）で、この画面の同じ項目を置き換えます。営業所・担当者・口座はそのままです。保存するまで共通ファイルは変わりません。`}
        confirmLabel="入れる"
        onConfirm={async () => {
          setConfirm(null);
          const row = await loadOwnRow().catch(() => null);
          if (!row) return;
          setDoc((d) => (d && isObject(d) ? mergeOwnRowIntoDocument(d, row as unknown as Record<string, unknown>) : d));
          setDirty(true);
          setMessage({ tone: 'ok', text: '会社の画面の自社の値を入れました。確かめて「保存」を押すと共通ファイルに書きます。' });
        }}
        onCancel={() => setConfirm(null)}
      />
    </ProfileEditorContext.Provider>
  );
}
