// The fieldsets of the own-profile editor, the bank-account editor and the
// image picker.
import { useEffect, useRef, useState } from 'react';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { lectureExpiry, nextProfileId } from '../../profile/formats';
import { readProfileAsset } from '../../profile/own_profile_store';
import { PERMIT_TRADE_NAMES } from '../../profile/profile_labels';
import { STAFF_ROLES } from '../../profile/profile_schema';
import { emptyBankAccount, emptyOffice, emptyStaff, isObject, type Obj } from '../../profile/profile_store';
import { AddButton, CheckField, DateField, Grid, MemberBox, NumberField, Section, SelectField, TextField, useEditor, useObjectUrl } from './ProfileFields';
import { yuchoToBankAccount } from '../../profile/yucho';
import { zenginKana } from '../../profile/zengin_kana';
import { ProfileError } from '../../profile/profile_error';
import type { PathPart } from './profile_editor_model';

function list(v: unknown): Obj[] {
  return Array.isArray(v) ? v.filter(isObject) : [];
}

function useList(path: readonly PathPart[]): [Obj[], (next: unknown[]) => void] {
  const { profile, edit } = useEditor();
  let v: unknown = profile;
  for (const k of path) v = isObject(v) || Array.isArray(v) ? (v as Record<PathPart, unknown>)[k] : undefined;
  return [list(v), (next) => edit(path, next)];
}

const MONTHS = Array.from({ length: 12 }, (_, i) => [String(i + 1), `${i + 1}月`] as const);
const STATUSES = [
  ['enrolled', '加入'],
  ['not_enrolled', '未加入'],
  ['exempt', '適用除外'],
] as const;

export function BasicSection() {
  return (
    <Section title="基本情報">
      <Grid>
        <TextField path={['basic', 'name']} label="商号（会社名）" required placeholder="例: （見本）基礎工業株式会社" />
        <TextField path={['basic', 'nameKana']} label="商号のカナ" />
        <TextField path={['basic', 'nameEn']} label="英字の商号" />
        <SelectField
          path={['basic', 'entityType']}
          label="法人／個人事業"
          options={[
            ['corporation', '法人'],
            ['sole_proprietor', '個人事業'],
          ]}
        />
        <TextField path={['basic', 'corporateNumber']} label="法人番号（13桁）" />
        <TextField path={['basic', 'representativeTitle']} label="代表者の役職" placeholder="例: 代表取締役" />
        <TextField path={['basic', 'representativeName']} label="代表者の氏名" />
        <TextField path={['basic', 'postalCode']} label="郵便番号" placeholder="000-0000" />
        <TextField path={['basic', 'address']} label="所在地" />
        <TextField path={['basic', 'phone']} label="電話番号" />
        <TextField path={['basic', 'fax']} label="FAX" />
        <TextField path={['basic', 'email']} label="メール" />
        <TextField path={['basic', 'website']} label="ホームページ" />
        <DateField path={['basic', 'establishedOn']} label="設立日" />
        <NumberField path={['basic', 'capital']} label="資本金（円）" />
        <SelectField path={['basic', 'fiscalYearEndMonth']} label="決算月" options={MONTHS} blank numeric />
      </Grid>
    </Section>
  );
}

export function OfficesSection() {
  const [offices, setOffices] = useList(['offices']);
  const [staff] = useList(['staff']);
  return (
    <Section title="営業所" note="主たる営業所は、新しく作る工事の「契約を結んだ営業所」の初期値になります（作成済みの工事は変わりません）。">
      {offices.map((o, i) => {
        const ids: unknown[] = Array.isArray(o.dedicatedEngineerIds) ? (o.dedicatedEngineerIds as unknown[]) : [];
        return (
          <MemberBox key={i} removeLabel="この営業所" onRemove={() => setOffices(offices.filter((_, j) => j !== i))}>
            <TextField path={['offices', i, 'name']} label="名称" placeholder="例: 本店" />
            <SelectField
              path={['offices', i, 'kind']}
              label="種類"
              options={[
                ['main', '主たる営業所'],
                ['branch', '従たる営業所'],
                ['other', 'そのほか'],
              ]}
            />
            <TextField path={['offices', i, 'postalCode']} label="郵便番号" />
            <TextField path={['offices', i, 'phone']} label="電話番号" />
            <TextField path={['offices', i, 'address']} label="所在地" />
            <TextField path={['offices', i, 'fax']} label="FAX" />
            <TextField path={['offices', i, 'managerName']} label="営業所長（令3条の使用人）" />
            {staff.length > 0 && (
              <div className="md:col-span-3">
                <p className="text-xs font-medium text-gray-700">営業所技術者（専任技術者）:</p>
                <div className="mt-1 flex flex-wrap gap-3">
                  {staff.map((s, k) => (
                    <label key={k} className="flex items-center gap-1 text-sm">
                      <input
                        type="checkbox"
                        checked={ids.includes(s.id)}
                        onChange={(e) => {
                          const next = e.target.checked ? [...ids, s.id] : ids.filter((x) => x !== s.id);
                          setOffices(offices.map((x, j) => (j === i ? { ...x, dedicatedEngineerIds: next } : x)));
                        }}
                      />
                      {typeof s.name === 'string' && s.name.trim() !== '' ? s.name : '（氏名なし）'}
                    </label>
                  ))}
                </div>
              </div>
            )}
          </MemberBox>
        );
      })}
      <AddButton noun="営業所" onAdd={() => setOffices([...offices, emptyOffice(nextProfileId(offices, 'o'), offices.length === 0 ? 'main' : 'branch')])} />
    </Section>
  );
}

export function PermitsSection() {
  const [permits, setPermits] = useList(['construction', 'permits']);
  return (
    <Section
      title="建設業許可"
      note="1件目の許可が会社の画面の自社（許可番号・区分・業種・期限）に入り、再下請負通知書・施工体制台帳に刷られます。許可番号は数字だけを入れます（「第」「号」は不要）。"
    >
      <datalist id="op-trade-names">
        {PERMIT_TRADE_NAMES.map((t) => (
          <option key={t} value={t} />
        ))}
      </datalist>
      {permits.map((p, i) => {
        const trades = list(p.trades);
        const setTrades = (next: Obj[]) => setPermits(permits.map((x, j) => (j === i ? { ...x, trades: next } : x)));
        return (
          <MemberBox key={i} removeLabel="この許可" onRemove={() => setPermits(permits.filter((_, j) => j !== i))}>
            <TextField path={['construction', 'permits', i, 'authority']} label="許可行政庁" placeholder="例: ○○県知事" />
            <TextField path={['construction', 'permits', i, 'yearCode']} label="許可の年（般-5 の 5）" />
            <TextField path={['construction', 'permits', i, 'number']} label="許可番号（数字）" />
            <DateField path={['construction', 'permits', i, 'issuedOn']} label="許可(更新)年月日" />
            <DateField path={['construction', 'permits', i, 'expiresOn']} label="有効期限" />
            <div className="space-y-2 md:col-span-3">
              <p className="text-xs font-medium text-gray-700">業種ごとの一般／特定</p>
              {trades.map((_, k) => (
                <div key={k} className="flex flex-wrap items-end gap-2">
                  <div className="w-64">
                    <TextField path={['construction', 'permits', i, 'trades', k, 'trade']} label="業種" list="op-trade-names" />
                  </div>
                  <div className="w-32">
                    <SelectField
                      path={['construction', 'permits', i, 'trades', k, 'kind']}
                      label="一般／特定"
                      options={[
                        ['一般', '一般'],
                        ['特定', '特定'],
                      ]}
                    />
                  </div>
                  <button type="button" {...action('link', 'text-red-700')} onClick={() => setTrades(trades.filter((__, j) => j !== k))}>
                    業種を消す
                  </button>
                </div>
              ))}
              <AddButton noun="業種" onAdd={() => setTrades([...trades, { trade: '', kind: '一般' }])} />
            </div>
          </MemberBox>
        );
      })}
      <AddButton noun="許可" onAdd={() => setPermits([...permits, { authority: '', number: '', yearCode: '', trades: [], issuedOn: null, expiresOn: null }])} />
      <Grid>
        <TextField path={['construction', 'ccusBusinessId']} label="CCUS 事業者ID（14桁）" />
        <DateField path={['construction', 'keishin', 'baseDate']} label="経審の審査基準日" />
        <DateField path={['construction', 'keishin', 'notifiedOn']} label="経審の結果通知日" />
      </Grid>
    </Section>
  );
}

export function OtherLicensesSection() {
  const [items, setItems] = useList(['otherLicenses']);
  return (
    <Section title="その他の許可・登録" note="産業廃棄物収集運搬業・解体工事業登録・電気工事業登録など。有効期限を入れると期限のお知らせに出ます。">
      {items.map((_, i) => (
        <MemberBox key={i} removeLabel="この許可・登録" onRemove={() => setItems(items.filter((__, j) => j !== i))}>
          <TextField path={['otherLicenses', i, 'name']} label="名称" placeholder="例: 産業廃棄物収集運搬業" />
          <TextField path={['otherLicenses', i, 'authority']} label="許可・登録をした行政庁" />
          <TextField path={['otherLicenses', i, 'number']} label="番号" />
          <DateField path={['otherLicenses', i, 'issuedOn']} label="許可・登録日" />
          <DateField path={['otherLicenses', i, 'expiresOn']} label="有効期限" />
        </MemberBox>
      ))}
      <AddButton noun="許可・登録" onAdd={() => setItems([...items, { name: '', authority: '', number: '', issuedOn: null, expiresOn: null }])} />
    </Section>
  );
}

export function InsuranceSection() {
  const [optional, setOptional] = useList(['insurance', 'optional']);
  const [staff] = useList(['staff']);
  return (
    <Section title="労働保険・社会保険・任意保険">
      <datalist id="op-staff-names">{staff.map((s, i) => (typeof s.name === 'string' && s.name !== '' ? <option key={i} value={s.name} /> : null))}</datalist>
      <Grid>
        <TextField path={['insurance', 'laborInsuranceNumber']} label="労働保険番号" />
        <TextField path={['insurance', 'socialInsuranceNumber']} label="社会保険の番号" />
        <TextField path={['insurance', 'officeSymbol']} label="事業所整理記号" />
        <TextField path={['insurance', 'retirementFundNumber']} label="建退共の番号" />
        <SelectField path={['insurance', 'health']} label="健康保険" options={STATUSES} blank />
        <SelectField path={['insurance', 'pension']} label="厚生年金" options={STATUSES} blank />
        <SelectField path={['insurance', 'employment']} label="雇用保険" options={STATUSES} blank />
        <TextField path={['insurance', 'employmentManager']} label="雇用管理責任者" list="op-staff-names" />
      </Grid>
      <p className="text-xs font-medium text-gray-700">任意保険（1件目の労災上乗せ・請負業者賠償が会社の画面の自社に入ります）</p>
      {optional.map((_, i) => (
        <MemberBox key={i} removeLabel="この保険" onRemove={() => setOptional(optional.filter((__, j) => j !== i))}>
          <SelectField
            path={['insurance', 'optional', i, 'kind']}
            label="種類"
            options={[
              ['labor_extra', '労災上乗せ'],
              ['contractor_liability', '請負業者賠償'],
              ['other', 'そのほか'],
            ]}
          />
          <TextField path={['insurance', 'optional', i, 'insurer']} label="保険会社" />
          <TextField path={['insurance', 'optional', i, 'policyNumber']} label="証券番号" />
          <TextField path={['insurance', 'optional', i, 'coverage']} label="補償内容" />
          <DateField path={['insurance', 'optional', i, 'expiresOn']} label="満了日" />
        </MemberBox>
      ))}
      <AddButton
        noun="任意保険"
        onAdd={() => setOptional([...optional, { kind: 'labor_extra', insurer: '', policyNumber: '', coverage: '', expiresOn: null }])}
      />
    </Section>
  );
}

export function StaffSection({ pending, onStage }: { pending: ReadonlyMap<string, Uint8Array>; onStage: (path: string, bytes: Uint8Array) => void }) {
  const { profile, edit } = useEditor();
  const [staff, setStaff] = useList(['staff']);
  const removeStaff = (i: number) => {
    const id = staff[i].id;
    const offices = list(profile.offices).map((o) => ({
      ...o,
      dedicatedEngineerIds: (Array.isArray(o.dedicatedEngineerIds) ? o.dedicatedEngineerIds : []).filter((x) => x !== id),
    }));
    edit([], { ...profile, staff: staff.filter((_, j) => j !== i), offices: Array.isArray(profile.offices) ? offices : profile.offices });
  };
  return (
    <Section title="担当者と資格" note="書類への記載に限り、本人の同意を得て登録してください。" noteTone="red">
      <p className="text-xs text-gray-600">
        役割を付けた人が、工事の体制で 現場代理人・主任技術者・監理技術者
        の候補に出ます。安全衛生責任者は作業員の画面で登録した人に「安全衛生責任者」の役割を付けます（同じ氏名の人に候補の印が付きます）。資格者証・講習の期限は期限のお知らせに出ます。
      </p>
      {staff.map((s, i) => {
        const roles: unknown[] = Array.isArray(s.roles) ? (s.roles as unknown[]) : [];
        const quals = list(s.qualifications);
        const lecture = lectureExpiry(s.supervisingLectureOn);
        return (
          <MemberBox key={i} removeLabel="この担当者" onRemove={() => removeStaff(i)}>
            <TextField path={['staff', i, 'name']} label="氏名" />
            <TextField path={['staff', i, 'nameKana']} label="フリガナ" />
            <TextField path={['staff', i, 'title']} label="役職" />
            <TextField path={['staff', i, 'ccusTechnicianId']} label="CCUS 技能者ID（14桁）" />
            <TextField path={['staff', i, 'phone']} label="電話番号" />
            <TextField path={['staff', i, 'email']} label="メール" />
            <div className="md:col-span-3">
              <p className="text-xs font-medium text-gray-700">役割:</p>
              <div className="mt-1 flex flex-wrap gap-3">
                {STAFF_ROLES.map(([role, label]) => (
                  <label key={role} className="flex items-center gap-1 text-sm">
                    <input
                      type="checkbox"
                      checked={roles.includes(role)}
                      onChange={(e) => edit(['staff', i, 'roles'], e.target.checked ? [...roles, role] : roles.filter((r) => r !== role))}
                    />
                    {label}
                  </label>
                ))}
              </div>
            </div>
            <div className="space-y-2 md:col-span-3">
              <p className="text-xs font-medium text-gray-700">資格</p>
              {quals.map((_, k) => (
                <div key={k} className="flex flex-wrap items-end gap-2">
                  <div className="w-64">
                    <TextField path={['staff', i, 'qualifications', k, 'name']} label="資格の名前" placeholder="例: 1級土木施工管理技士" />
                  </div>
                  <div className="w-40">
                    <TextField path={['staff', i, 'qualifications', k, 'number']} label="番号" />
                  </div>
                  <div className="w-40">
                    <DateField path={['staff', i, 'qualifications', k, 'acquiredOn']} label="取得日" />
                  </div>
                  <button
                    type="button"
                    {...action('link', 'text-red-700')}
                    onClick={() =>
                      edit(
                        ['staff', i, 'qualifications'],
                        quals.filter((__, j) => j !== k),
                      )
                    }
                  >
                    資格を消す
                  </button>
                </div>
              ))}
              <AddButton noun="資格" onAdd={() => edit(['staff', i, 'qualifications'], [...quals, { name: '', number: '', acquiredOn: null }])} />
            </div>
            <TextField path={['staff', i, 'supervisingEngineerCard', 'number']} label="監理技術者資格者証の番号" />
            <DateField path={['staff', i, 'supervisingEngineerCard', 'expiresOn']} label="資格者証の有効期限" />
            <div>
              <DateField path={['staff', i, 'supervisingLectureOn']} label="監理技術者講習の修了日" />
              {lecture && <p className="mt-1 text-xs text-gray-600">講習の有効期限: {lecture}</p>}
            </div>
            <div className="md:col-span-3">
              <ProfileImagePicker
                label="担当者印"
                fileBase={`seal-${String(s.id ?? i)}`}
                path={['staff', i, 'sealImage']}
                pendingAssets={pending}
                onStage={onStage}
              />
            </div>
          </MemberBox>
        );
      })}
      <AddButton noun="担当者" onAdd={() => setStaff([...staff, emptyStaff(nextProfileId(staff, 's'))])} />
    </Section>
  );
}

export function InvoiceSection() {
  return (
    <Section title="インボイス（適格請求書発行事業者）">
      <Grid>
        <TextField path={['invoice', 'registrationNumber']} label="登録番号（T＋13桁）" placeholder="T0000000000000" />
        <DateField path={['invoice', 'registeredOn']} label="登録日" />
      </Grid>
    </Section>
  );
}

function BankAccountEditor({ index, onRemove }: { index: number; onRemove: () => void }) {
  const { profile, edit } = useEditor();
  const account = list(profile.bankAccounts)[index] ?? {};
  const [kigou, setKigou] = useState('');
  const [bangou, setBangou] = useState('');
  const [yuchoError, setYuchoError] = useState<string | null>(null);
  const holder = typeof account.holderKana === 'string' ? account.holderKana : '';
  const folded = holder === '' ? null : zenginKana(holder);
  const base = ['bankAccounts', index] as const;
  return (
    <MemberBox removeLabel="この口座" onRemove={onRemove}>
      <TextField path={[...base, 'bankName']} label="金融機関名" />
      <TextField path={[...base, 'bankCode']} label="金融機関コード（4桁）" />
      <TextField path={[...base, 'branchName']} label="支店名" />
      <TextField path={[...base, 'branchCode']} label="支店コード（3桁）" />
      <SelectField
        path={[...base, 'accountType']}
        label="種目"
        options={[
          ['ordinary', '普通'],
          ['checking', '当座'],
          ['savings', '貯蓄'],
        ]}
      />
      <TextField path={[...base, 'accountNumber']} label="口座番号（7桁）" />
      <div className="md:col-span-2">
        <TextField path={[...base, 'holderKana']} label="口座名義（カナ）" placeholder="例: ｶ)ﾐﾎﾝｷｿｺｳｷﾞｮｳ" />
        {folded && (
          <p className={`mt-1 text-xs ${folded.invalid.length > 0 ? 'text-amber-700' : 'text-gray-600'}`}>
            全銀の名義: {folded.value}
            {folded.invalid.length > 0 && `（使えない文字: ${folded.invalid.join(' ')}）`}
          </p>
        )}
      </div>
      <div className="flex items-end">
        <CheckField path={[...base, 'isDefault']} label="既定の振込先" />
      </div>
      <div className="md:col-span-3">
        <Disclosure label="ゆうちょ銀行の記号・番号から入れる">
          <div className="flex flex-wrap items-end gap-2">
            <label className="text-xs">
              記号（5桁）
              <input className="ml-1 rounded-md border border-gray-300 px-2 py-1" value={kigou} onChange={(e) => setKigou(e.target.value)} />
            </label>
            <label className="text-xs">
              番号
              <input className="ml-1 rounded-md border border-gray-300 px-2 py-1" value={bangou} onChange={(e) => setBangou(e.target.value)} />
            </label>
            <button
              type="button"
              {...action('secondary')}
              onClick={() => {
                try {
                  const y = yuchoToBankAccount(kigou, bangou);
                  edit([...base], { ...account, ...y });
                  setYuchoError(null);
                } catch (e) {
                  setYuchoError(
                    e instanceof ProfileError && e.code === 'E_YUCHO_KIGOU' ? '記号が正しくありません（0 か 1 で始まる5桁）' : '番号が正しくありません',
                  );
                }
              }}
            >
              店名・店番・口座番号にする
            </button>
          </div>
          {yuchoError && <p className="mt-1 text-xs text-red-700">{yuchoError}</p>}
        </Disclosure>
      </div>
    </MemberBox>
  );
}

export function BankSection() {
  const [accounts, setAccounts] = useList(['bankAccounts']);
  return (
    <Section
      title="振込先口座"
      note="Calverond の書類には使いません（見積・請求の製品で使います）。口座を変えると、ほかの製品は反映の前に変更前後を並べて確認を求めます。変更履歴には口座番号の下4桁だけが残ります。"
    >
      {accounts.map((_, i) => (
        <BankAccountEditor key={i} index={i} onRemove={() => setAccounts(accounts.filter((__, j) => j !== i))} />
      ))}
      <AddButton
        noun="口座"
        onAdd={() => setAccounts([...accounts, { ...emptyBankAccount(nextProfileId(accounts, 'b')), isDefault: accounts.length === 0 }])}
      />
    </Section>
  );
}

export function DocumentDefaultsSection() {
  return (
    <Section title="見積・請求の定型" note="Calverond の書類には使いません（見積・請求の製品の初期値です）。">
      <Grid>
        <NumberField path={['documentDefaults', 'estimateValidDays']} label="見積の有効日数" />
        <TextField path={['documentDefaults', 'paymentTerms']} label="支払条件" placeholder="例: 月末締め翌月末払い" />
        <SelectField
          path={['documentDefaults', 'transferFeeBorneBy']}
          label="振込手数料の負担"
          options={[
            ['payer', 'お客様'],
            ['payee', '当社'],
          ]}
        />
        <TextField path={['documentDefaults', 'invoiceNumberPrefix']} label="請求書番号の頭文字" />
        <TextField path={['documentDefaults', 'remarks']} label="備考" />
      </Grid>
    </Section>
  );
}

/** PNG or JPEG by the first bytes of the file. */
export function imageKind(bytes: Uint8Array): 'png' | 'jpg' | null {
  if (bytes.length >= 8 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47) return 'png';
  if (bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'jpg';
  return null;
}

function ProfileImagePicker({
  label,
  fileBase,
  path,
  pendingAssets,
  onStage,
}: {
  label: string;
  fileBase: string;
  path: readonly PathPart[];
  pendingAssets: ReadonlyMap<string, Uint8Array>;
  onStage: (path: string, bytes: Uint8Array) => void;
}) {
  const { profile, edit } = useEditor();
  let value: unknown = profile;
  for (const k of path) value = isObject(value) || Array.isArray(value) ? (value as Record<PathPart, unknown>)[k] : undefined;
  const current = typeof value === 'string' ? value : '';
  const [stored, setStored] = useState<Uint8Array | null>(null);
  const [error, setError] = useState<string | null>(null);
  const pending = pendingAssets.get(current) ?? null;
  useEffect(() => {
    let live = true;
    setStored(null);
    if (current !== '' && !pendingAssets.has(current)) {
      readProfileAsset(current).then(
        (b) => live && setStored(b),
        () => {},
      );
    }
    return () => {
      live = false;
    };
  }, [current, pendingAssets]);
  const url = useObjectUrl(pending ?? stored, /\.png$/i.test(current) ? 'image/png' : 'image/jpeg');
  const id = `op-${path.join('-')}-file`;
  const fileInput = useRef<HTMLInputElement>(null);
  return (
    <div className="rounded-md border border-gray-200 p-3">
      <p className="text-xs font-medium text-gray-700">{label}</p>
      <div className="mt-2 flex items-center gap-3">
        <div className="flex h-20 w-20 items-center justify-center rounded border border-dashed border-gray-300 bg-gray-50 text-xs text-gray-500">
          {url ? <img src={url} alt={label} className="max-h-full max-w-full" /> : '未登録'}
        </div>
        <div className="space-y-1">
          {/* The chooser opens from a real button: it takes the focus ring, and the
              file input itself takes no layout space (an off-screen one made
              the document taller than the window). */}
          <button type="button" {...action('secondary')} aria-label={`${label}の画像を選ぶ`} onClick={() => fileInput.current?.click()}>
            画像を選ぶ
          </button>
          <input
            ref={fileInput}
            id={id}
            type="file"
            accept="image/png,image/jpeg"
            hidden
            tabIndex={-1}
            onChange={async (e) => {
              const file = e.target.files?.[0];
              e.target.value = '';
              if (!file) return;
              try {
                const bytes = new Uint8Array(await file.arrayBuffer());
                const kind = imageKind(bytes);
                if (!kind) throw new Error('PNG か JPEG の画像ではありません');
                const assetPath = `assets/${fileBase}-${crypto.randomUUID()}.${kind}`;
                onStage(assetPath, bytes);
                edit(path, assetPath);
                setError(null);
              } catch (x) {
                setError(`写せませんでした（${x instanceof Error ? x.message : String(x)}）`);
              }
            }}
          />
          {current !== '' && (
            <button type="button" {...action('link')} onClick={() => edit(path, '')}>
              外す
            </button>
          )}
          {current !== '' && <p className="text-xs break-all text-gray-500">{current}</p>}
          {error && <p className="text-xs text-red-700">{error}</p>}
        </div>
      </div>
    </div>
  );
}

export function AssetsSection({ pending, onStage }: { pending: ReadonlyMap<string, Uint8Array>; onStage: (path: string, bytes: Uint8Array) => void }) {
  return (
    <Section title="印影・ロゴ" note="PNG か JPEG の画像を選び、「保存」で確認すると共通フォルダへ写します。保存前の選択はほかの製品に影響しません。">
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        <ProfileImagePicker label="丸印（代表者印）" fileBase="seal-round" path={['assets', 'sealRound']} pendingAssets={pending} onStage={onStage} />
        <ProfileImagePicker label="角印（社印）" fileBase="seal-square" path={['assets', 'sealSquare']} pendingAssets={pending} onStage={onStage} />
        <ProfileImagePicker label="ロゴ" fileBase="logo" path={['assets', 'logo']} pendingAssets={pending} onStage={onStage} />
      </div>
    </Section>
  );
}
