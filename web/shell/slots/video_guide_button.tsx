// Slot: the video-guide button.
import { pendingPart } from './pending';
import type { VideoGuideButtonProps } from './types';

export const VideoGuideButton = pendingPart<VideoGuideButtonProps>();
