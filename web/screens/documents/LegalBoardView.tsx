// A statutory board of the project: drawn from the project's registration and
// its companies and workers, saved through the documents tab.
import { useCallback, useState } from 'react';
import { describeError } from '../../core/errors';
import type { ProjectRecord } from '../../data/records';
import type { CatalogueItem, LegalBoardKind } from '../../output/sign_catalogue';
import { action } from '../ui/buttons';
import { LivePdfPreview } from './sign_slots';

export interface LegalBoardViewProps {
  item: CatalogueItem;
  project: ProjectRecord;
  active: boolean;
  revision: number;
  generate: (kind: LegalBoardKind) => Promise<Uint8Array>;
  save: (kind: LegalBoardKind) => Promise<void>;
}

export function LegalBoardView({ item, project, active, revision, generate, save }: LegalBoardViewProps) {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [reload, setReload] = useState(0);
  const kind = item.kind as LegalBoardKind;
  const produce = useCallback(() => generate(kind), [generate, kind]);

  const onSave = async () => {
    if (saving) return;
    setSaving(true);
    setError(null);
    try {
      await save(kind);
    } catch (e) {
      setError(describeError(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="space-y-4" data-legal-board={kind}>
      <h2 tabIndex={-1} data-editor-heading className="text-lg font-bold text-gray-900 focus:outline-none">
        {item.title}
      </h2>
      <div className="flex flex-wrap items-center gap-3">
        <button type="button" {...action('primary')} disabled={saving} onClick={() => void onSave()}>
          {saving ? '処理中…' : '保存（PDF）'}
        </button>
        <button type="button" {...action('link')} onClick={() => setReload((n) => n + 1)}>
          登録情報を読み直す
        </button>
      </div>
      <p className="text-sm text-gray-700">
        この工事の登録情報と「体制」に入れた会社・作業員から作成します。変更は「概要」「体制」や会社・作業員の画面で保存してください。
      </p>
      <p className="text-sm text-gray-700">登録にない欄は従来どおり手書き用の空欄になります。</p>
      {error && (
        <p role="alert" className="text-sm text-red-700">
          {error}
        </p>
      )}
      {LivePdfPreview && <LivePdfPreview cacheKey={`${kind}:${project.id}:${project.updated_at}:${revision}:${reload}`} generate={produce} active={active} />}
    </div>
  );
}
