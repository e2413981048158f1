// The signs and inspections tabs of a project: a catalogue of cards with
// sample pictures, each opening its editor.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { describeError } from '../../core/errors';
import type { ProjectRecord } from '../../data/records';
import { inspectionCatalogueItems, INSPECTION_GROUPS, signCatalogueItems, SIGN_GROUPS, type CatalogueItem } from '../../output/sign_catalogue';
import { loadSignPresets, type SignPreset } from '../../output/sign_presets';
import { newSignDraft } from '../../output/sign_templates';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import { LegalBoardView } from './LegalBoardView';
import { OutputPicker } from './OutputPicker';
import { SignEditor } from './SignEditor';
import { InspectionPostingEditor, renderSample, SampleThumbnail, statutoryBoardOps } from './sign_slots';

export interface SignsSectionProps {
  project: ProjectRecord;
  section: 'signs' | 'inspections';
  active: boolean;
  refreshKey: number;
  onSaved?: () => void;
  /** The project page's refresh, called after a save when no `onSaved` is given. */
  onChanged?: () => Promise<void>;
}

type PresetState = { status: 'loading' } | { status: 'ok'; presets: SignPreset[]; corrupted: boolean } | { status: 'error'; error: string };

export function SignsSection({ project, section, active, refreshKey, onSaved, onChanged }: SignsSectionProps) {
  const saved = useCallback(() => {
    if (onSaved) onSaved();
    else void onChanged?.();
  }, [onSaved, onChanged]);
  const [presets, setPresets] = useState<PresetState>({ status: 'loading' });
  const [revision, setRevision] = useState(0);
  const [reload, setReload] = useState(0);

  useEffect(() => {
    if (!active || section !== 'signs') return;
    let live = true;
    loadSignPresets().then(
      (r) => live && setPresets({ status: 'ok', presets: r.presets, corrupted: r.corrupted }),
      (e: unknown) => live && setPresets({ status: 'error', error: describeError(e) }),
    );
    return () => {
      live = false;
    };
  }, [active, section, reload, revision]);

  const { toast } = useToast();
  const boards = useMemo(() => statutoryBoardOps?.(project, saved, toast) ?? null, [project, saved, toast]);
  const presetsChanged = useCallback(() => setRevision((n) => n + 1), []);

  const items = useMemo(() => {
    const all = section === 'signs' ? signCatalogueItems(presets.status === 'ok' ? presets.presets : []) : inspectionCatalogueItems();
    // Statutory boards need the documents tab's generation; without it their cards are left out rather than opening nothing.
    return all.filter((i) => i.source !== 'legal' || boards !== null);
  }, [section, presets, boards]);

  const editor = (item: CatalogueItem, editorActive: boolean) => {
    if (item.source === 'sign') {
      return (
        <SignEditor
          project={project}
          onSaved={saved}
          active={editorActive}
          refreshKey={refreshKey}
          initialDraft={item.draft ?? newSignDraft(item.templateId ?? 'authorized_only')}
          initialPresetId={item.presetId}
          initialPresetName={item.presetId ? item.title : undefined}
          onPresetsChanged={presetsChanged}
        />
      );
    }
    if (item.source === 'legal' && boards) {
      return <LegalBoardView item={item} project={project} active={editorActive} revision={refreshKey} generate={boards.generate} save={boards.save} />;
    }
    return (
      <InspectionPostingEditor
        project={project}
        section={item.source === 'posting' ? 'postings' : 'inspections'}
        initialKind={item.kind}
        active={editorActive}
        refreshKey={refreshKey}
        onSaved={saved}
      />
    );
  };

  const thumbnail = (item: CatalogueItem, on: boolean, rev: number) => <SampleThumbnail item={item} generate={renderSample} active={on} revision={rev} />;

  return (
    <div className="space-y-3" data-signs-section={section}>
      {section === 'signs' && presets.status === 'ok' && presets.corrupted && (
        <p role="status" className="rounded-md border border-amber-200 bg-amber-50 p-3 text-sm text-amber-900">
          マイ表示物の保存内容を読み取れませんでした。既定の表示物から選べます。
          <button type="button" {...action('link', 'ml-2')} onClick={() => setReload((n) => n + 1)}>
            読み直す
          </button>
        </p>
      )}
      {section === 'signs' && presets.status === 'error' && (
        <p role="alert" className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-800">
          マイ表示物を読み込めませんでした。既定の表示物から選べます。
          <button type="button" {...action('link', 'ml-2')} onClick={() => setReload((n) => n + 1)}>
            読み直す
          </button>
        </p>
      )}
      <OutputPicker
        items={items}
        groups={section === 'signs' ? SIGN_GROUPS : INSPECTION_GROUPS}
        active={active}
        revision={revision}
        thumbnail={thumbnail}
        editor={editor}
      />
    </div>
  );
}
