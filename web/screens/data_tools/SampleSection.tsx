// The sample data section: insert (or reload) and remove the fictitious site,
// each behind the "delete-sample" copy.
import { useEffect, useRef, useState } from 'react';
import { Database, LoaderCircle, Trash2 } from 'lucide-react';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { describeError } from '../../core/errors';
import { withBackupFirst } from '../../data/backup';
import { hasSampleData, insertSampleData, removeSampleData } from '../../data/sample_data';
import { bumpRefresh, runOperation, showMessage } from './data_tools_store';
import { ui, wording } from '../../core/terminology';

const CONFIRM_COMMON = [
  '会社名・工事名に【見本】が付いた会社・工事と、その作業員・資格・現場の登録・提出依頼・出力履歴を消します。',
  '【見本】の会社にあとから足した作業員や、自社の工事に入れた【見本】の会社の体制・提出依頼も一緒に消えます。',
  '見本の元請を自社にしていた場合は、自社の印もなくなります（会社の画面で自社を選び直してください）。',
  '',
  '消す前に自動で控えを取ります（［バックアップと復元］から戻せます）。',
];

export interface SampleSectionProps {
  busy: boolean;
  /** Increases when the data may have changed elsewhere (a restore): the badge asks again. */
  checkKey: number;
}

export function SampleSection({ busy, checkKey }: SampleSectionProps) {
  const [present, setPresent] = useState<boolean | null>(null);
  const [confirm, setConfirm] = useState<'reload' | 'remove' | null>(null);
  const checking = useRef(false);

  useEffect(() => {
    let live = true;
    hasSampleData().then(
      (v) => live && setPresent(v),
      () => live && setPresent(null),
    );
    return () => {
      live = false;
    };
  }, [checkKey]);

  const recheck = async () => setPresent(await hasSampleData().catch(() => null));

  const insert = async () => {
    setConfirm(null);
    await runOperation('sample', async () => {
      try {
        await withBackupFirst('delete-sample', insertSampleData);
        showMessage(ui`見本データを投入しました（会社3社・作業員5名・工事1件）。各画面でご確認ください。`, 'success');
      } catch (e) {
        showMessage(ui`見本データを入れられませんでした: ${describeError(e)}`, 'error');
      }
      bumpRefresh();
      await recheck();
    });
  };

  const remove = async () => {
    setConfirm(null);
    await runOperation('sample', async () => {
      try {
        await withBackupFirst('delete-sample', removeSampleData);
        showMessage(ui`見本データ（【見本】付き）を削除しました。`, 'success');
      } catch (e) {
        showMessage(ui`見本データを削除できませんでした: ${describeError(e)}`, 'error');
      }
      bumpRefresh();
      await recheck();
    });
  };

  const pressInsert = async () => {
    if (checking.current) return;
    checking.current = true;
    let exists: boolean;
    try {
      exists = await hasSampleData();
    } catch (e) {
      showMessage(ui`見本データが入っているかを確かめられませんでした: ${describeError(e)}`, 'error');
      return;
    } finally {
      checking.current = false;
    }
    if (exists) setConfirm('reload');
    else await insert();
  };

  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center gap-3">
        <h3 className="font-bold text-gray-900">お試し用見本データ</h3>
        {present !== null && (
          <span
            data-testid="sample-badge"
            className={`rounded-full px-2 py-0.5 text-xs font-medium ${present ? 'bg-green-100 text-green-800' : 'bg-gray-100 text-gray-600'}`}
          >
            {present ? '● 投入済み' : '未投入'}
          </span>
        )}
      </div>
      <p className="text-sm text-gray-700">
        自社のデータを入れる前に、見本の1現場を入れて、すべての機能をすぐ試せます。
        会社名・工事名に「【見本】」が付き、「見本データを削除」でまとめて消せます（【見本】の付かない会社・工事は残ります。【見本】の会社に足した作業員や、自社の工事に入れた【見本】の会社の体制は一緒に消えます）。
        自社がまだ決まっていなければ、見本の元請（総合建設）を自社にして入れるので、そのまま書類を作れます。
      </p>
      <div className="rounded-md bg-gray-50 p-3 text-sm text-gray-700">
        <p>入る内容（会社名・工事名に【見本】付き。作業員は「見本・試作・標本」の姓）:</p>
        <p>・会社3社：総合建設（元請。自社が未設定なら自社にする）／基礎工業（1次）／鉄筋工業（2次）</p>
        <p>・作業員5名：見本 太郎・花子（総合建設）／試作 健一・標本 明（基礎工業。標本 明は1号特定技能）／標本 良夫（鉄筋工業）</p>
        <p>・工事1件：サンプルビル新築工事（体制・作業員・持込機械を登録済み。提出依頼の3つの質問にも回答済み）</p>
      </div>
      <div className="flex flex-wrap gap-2">
        <button type="button" {...action('primary')} disabled={busy} onClick={() => void pressInsert()}>
          {busy ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Database className="h-4 w-4" aria-hidden />}
          見本データを投入
        </button>
        <button type="button" {...action('danger')} disabled={busy || present !== true} onClick={() => setConfirm('remove')}>
          <Trash2 className="h-4 w-4" aria-hidden />
          見本データを削除
        </button>
      </div>
      <ConfirmDialog
        open={confirm !== null}
        title={confirm === 'reload' ? '見本データを入れ直しますか' : '見本データを削除しますか'}
        message={wording(
          (confirm === 'reload' ? ['いま入っている【見本】のデータをいったん消してから、入れ直します。', '', ...CONFIRM_COMMON] : CONFIRM_COMMON).join('\n'),
        )}
        confirmLabel={confirm === 'reload' ? '入れ直す' : '削除する'}
        onConfirm={() => void (confirm === 'reload' ? insert() : remove())}
        onCancel={() => setConfirm(null)}
      />
    </div>
  );
}
