// The hand-off safety photos of a project, offered for attachment after the
// documents they belong to, each with its attach target.
import { useCallback, useEffect, useRef, useState } from 'react';
import { describeError } from '../../core/errors';
import { getHandoffSafetyPhotos, setPhotoAttachTarget, type HandoffSafetyPhotoRecord } from '../../exchange/handoff_store';
import { PHOTO_ATTACH_TARGETS } from '../../exchange/handoff_texts';
import { photoCaption } from '../../output/site_photos';
import { useToast } from '../ui/Toast';
import { SelectBox } from '../ui/SelectBox';
import { ui } from '../../core/terminology';

export interface SitePhotosPickerProps {
  projectId: number;
  include: boolean;
  onChange: (include: boolean) => void;
  active: boolean;
  refreshKey: number;
  /** Everything off while the surrounding page cannot be trusted. */
  disabled?: boolean;
}

export function photoLine(photo: Pick<HandoffSafetyPhotoRecord, 'scene' | 'title' | 'taken_at'>): string {
  return `${photoCaption(photo)} ／ ${(photo.taken_at ?? '').slice(0, 10)}`;
}

export function SitePhotosPicker({ projectId, include, onChange, active, refreshKey, disabled = false }: SitePhotosPickerProps) {
  const { toast } = useToast();
  const [photos, setPhotos] = useState<HandoffSafetyPhotoRecord[]>([]);
  const [saving, setSaving] = useState(false);
  const touched = useRef(false);
  const switchedOn = useRef(false);
  const seq = useRef(0);
  const includeRef = useRef(include);
  includeRef.current = include;
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;

  const load = useCallback(async () => {
    const mine = ++seq.current;
    try {
      const rows = await getHandoffSafetyPhotos(projectId);
      if (mine !== seq.current) return;
      setPhotos(rows);
      // Offered once: after the user has touched the box, a reload leaves it as it is.
      if (rows.length > 0 && !touched.current && !switchedOn.current) {
        switchedOn.current = true;
        if (!includeRef.current) onChangeRef.current(true);
      }
    } catch (e) {
      if (mine !== seq.current) return;
      toast(ui`現場写真を読めません: ${describeError(e)}`, 'error');
    }
  }, [projectId, toast]);

  useEffect(() => {
    if (active) void load();
    return () => {
      seq.current += 1;
    };
  }, [active, load, refreshKey]);

  const changeTarget = async (photo: HandoffSafetyPhotoRecord, target: string) => {
    setSaving(true);
    try {
      await setPhotoAttachTarget(photo.id, target);
      setPhotos((old) => old.map((p) => (p.id === photo.id ? { ...p, attach_to: target } : p)));
    } catch (e) {
      toast(ui`付け先を変更できません: ${describeError(e)}`, 'error');
    } finally {
      setSaving(false);
    }
  };

  if (photos.length === 0) return null;
  return (
    <div className="space-y-2 rounded-lg border border-gray-200 bg-white p-3" data-site-photos>
      <label className="flex items-center gap-2 text-sm font-medium text-gray-800">
        <input
          type="checkbox"
          checked={include}
          disabled={disabled}
          onChange={(e) => {
            touched.current = true;
            onChange(e.target.checked);
          }}
        />
        現場写真を付ける（{photos.length}枚）
      </label>
      <p className="text-xs text-gray-500">選んだ付け先の後ろに、A4縦・1頁2枚で付けます。</p>
      {include && (
        <ul className="space-y-1">
          {photos.map((photo) => (
            <li key={photo.id} className="flex flex-wrap items-center gap-2 text-sm text-gray-700" data-photo-id={photo.id}>
              <span className="min-w-0 flex-1 break-words">{photoLine(photo)}</span>
              <SelectBox
                aria-label={`${photoLine(photo)} の付け先`}
                className="rounded-md border border-gray-300 px-2 py-1 text-sm disabled:cursor-not-allowed disabled:opacity-50"
                value={photo.attach_to}
                disabled={disabled || saving}
                onChange={(e) => void changeTarget(photo, e.target.value)}
              >
                {PHOTO_ATTACH_TARGETS.map((t) => (
                  <option key={t} value={t}>
                    {t}
                  </option>
                ))}
              </SelectBox>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
